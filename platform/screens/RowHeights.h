#pragma once

#include <QList>

// The heights of a table's rows, some measured and the rest counted at an estimate, with the top of any row
// and the row at any offset found in logarithmic time (a Fenwick tree over the heights), so a table of any
// length can be placed anywhere without measuring the rows above.
class RowHeights {
public:
    // count rows, none measured yet.
    void reset(int count, int estimate);
    void insert(int first, int count);
    void remove(int first, int count);

    int count() const { return int(m_heights.size()); }
    bool isMeasured(int row) const { return m_heights.at(row) >= 0; }
    void setMeasured(int row, int height);
    int height(int row) const;

    // The top of the row; top(count()) is the total height.
    int top(int row) const;
    int total() const { return top(count()); }
    // The row that covers the offset: the first row for an offset above the rows, the last one below them;
    // -1 when there are no rows.
    int rowAt(int y) const;

private:
    int effective(int height) const { return height >= 0 ? height : m_estimate; }
    void add(int row, int delta);
    void rebuild();

    int m_estimate = 0;
    QList<int> m_heights; // -1 while not measured
    QList<int> m_tree;    // 1-based partial sums
};
