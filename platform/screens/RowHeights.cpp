/*
 * Keeps each row's height (-1 until measured) beside a 1-based Fenwick tree of effective heights;
 * changing the row count rebuilds the tree, while setMeasured() patches it in logarithmic time.
 */
#include "RowHeights.h"

#include <algorithm>

void RowHeights::reset(int count, int estimate) {
    m_estimate = std::max(0, estimate);
    m_heights.fill(-1, std::max(0, count));
    rebuild();
}

void RowHeights::insert(int first, int count) {
    m_heights.insert(std::clamp(first, 0, this->count()), std::max(0, count), -1);
    rebuild();
}

void RowHeights::remove(int first, int count) {
    first = std::clamp(first, 0, this->count());
    m_heights.remove(first, std::clamp(count, 0, this->count() - first));
    rebuild();
}

void RowHeights::setMeasured(int row, int height) {
    height = std::max(0, height);
    // Only the change from the old effective height goes into the tree: estimate 40 and measured
    // 55 add 15.
    const int delta = height - effective(m_heights.at(row));
    m_heights[row] = height;
    if (delta != 0)
        add(row, delta);
}

int RowHeights::height(int row) const {
    return effective(m_heights.at(row));
}

int RowHeights::top(int row) const {
    int sum = 0;
    // Each step drops the lowest set bit: top(6) adds tree[6] (rows 4-5) and then tree[4] (rows
    // 0-3).
    for (int i = std::clamp(row, 0, count()); i > 0; i -= i & -i)
        sum += m_tree.at(i);
    return sum;
}

int RowHeights::rowAt(int y) const {
    const int n = count();
    if (n == 0)
        return -1;
    // The number of rows that end at or above y: the row after them covers it.
    int rows = 0;
    int rest = y;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        // With heights 10, 10, 10 and y 15, tree[2] (20) is too much and tree[1] (10) fits, so row
        // 1 is returned.
        if (rows + step <= n && m_tree.at(rows + step) <= rest) {
            rows += step;
            rest -= m_tree.at(rows);
        }
    }
    return std::clamp(rows, 0, n - 1);
}

void RowHeights::add(int row, int delta) {
    // The tree index is row + 1 because the tree is 1-based.
    for (int i = row + 1; i < int(m_tree.size()); i += i & -i)
        m_tree[i] += delta;
}

void RowHeights::rebuild() {
    const int n = count();
    m_tree.fill(0, n + 1);
    for (int i = 1; i <= n; ++i) {
        m_tree[i] += effective(m_heights.at(i - 1));
        const int parent = i + (i & -i);
        if (parent <= n)
            m_tree[parent] += m_tree.at(i);
    }
}
