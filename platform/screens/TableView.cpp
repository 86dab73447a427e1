#include "TableView.h"

#include "TableViewCell.h"
#include "TableViewDataSource.h"

#include "platform/input/DragScroll.h"
#include "platform/input/ScrollIndicator.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace {
// What one wheel notch's line is worth, as in a scroll area.
constexpr int WheelLine = 20;
} // namespace

TableView::TableView(QWidget *parent)
    : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(WheelLine);
    setFocusPolicy(Qt::StrongFocus);
    DragScroll::install(this, DragScroll::Press::AtOnce);
    m_scrollIndicator = ScrollIndicator::install(this);
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource *dataSource) {
    m_dataSource = dataSource;
    reloadData();
}

void TableView::setEstimatedRowHeight(int height) {
    m_estimatedRowHeight = std::max(0, height);
    reloadData();
}

void TableView::reloadData() {
    recycleAll();
    m_rowCount = m_dataSource ? std::max(0, m_dataSource->numberOfRows(this)) : 0;
    m_width = viewport()->width();
    forgetHeightsFrom(0);
    layoutCells();
}

void TableView::insertRows(int first, int count) {
    first = std::clamp(first, 0, m_rowCount);
    if (count <= 0 || !m_dataSource)
        return;
    QMap<int, TableViewCell *> moved;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int row = it.key() >= first ? it.key() + count : it.key();
        it.value()->m_row = row;
        moved.insert(row, it.value());
    }
    m_cells = moved;
    m_rowCount += count;
    if (first < measuredCount()) {
        // New rows among the measured ones are measured now; the rows below them move down.
        QList<int> bottoms;
        int y = m_offsets.at(first);
        for (int row = first; row < first + count; ++row) {
            y += std::max(0, m_dataSource->heightForRow(this, row, m_width));
            bottoms.append(y);
        }
        const int added = y - m_offsets.at(first);
        for (qsizetype i = first + 1; i < m_offsets.size(); ++i)
            m_offsets[i] += added;
        m_offsets.insert(first + 1, count, 0);
        for (int k = 0; k < count; ++k)
            m_offsets[first + 1 + k] = bottoms.at(k);
    }
    layoutCells();
}

void TableView::deleteRows(int first, int count) {
    first = std::clamp(first, 0, m_rowCount);
    count = std::min(count, m_rowCount - first);
    if (count <= 0)
        return;
    QMap<int, TableViewCell *> kept;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        if (it.key() >= first && it.key() < first + count) {
            enqueue(it.value());
            continue;
        }
        const int row = it.key() >= first + count ? it.key() - count : it.key();
        it.value()->m_row = row;
        kept.insert(row, it.value());
    }
    m_cells = kept;
    m_rowCount -= count;
    const int measured = measuredCount();
    if (first < measured) {
        const int end = std::min(first + count, measured);
        const int removed = m_offsets.at(end) - m_offsets.at(first);
        m_offsets.remove(first + 1, end - first);
        for (qsizetype i = first + 1; i < m_offsets.size(); ++i)
            m_offsets[i] -= removed;
    }
    layoutCells();
}

void TableView::reloadRows(int first, int count) {
    first = std::clamp(first, 0, m_rowCount);
    count = std::min(count, m_rowCount - first);
    if (count <= 0 || !m_dataSource)
        return;
    for (int row = first; row < first + count; ++row) {
        if (TableViewCell *cell = m_cells.take(row))
            enqueue(cell);
    }
    // Measured rows are measured again; a new height moves the rows below.
    const int measured = measuredCount();
    const int end = std::min(first + count, measured);
    int shift = 0;
    for (int row = first; row < end; ++row) {
        const int top = m_offsets.at(row);
        const int oldHeight = m_offsets.at(row + 1) - (top - shift);
        const int height = std::max(0, m_dataSource->heightForRow(this, row, m_width));
        m_offsets[row + 1] = top + height;
        shift += height - oldHeight;
    }
    for (int i = end + 1; i <= measured && shift != 0; ++i)
        m_offsets[i] += shift;
    layoutCells();
}

TableViewCell *TableView::dequeueReusableCell(const QString &identifier) {
    auto queue = m_reuseQueue.find(identifier);
    if (queue == m_reuseQueue.end() || queue->isEmpty())
        return nullptr;
    return queue->takeLast();
}

TableViewCell *TableView::cellForRow(int row) const {
    return m_cells.value(row);
}

QList<TableViewCell *> TableView::visibleCells() const {
    return m_cells.values();
}

QRect TableView::rectForRow(int row) const {
    const int top = offsetOf(row);
    return QRect(0, top - verticalScrollBar()->value(), viewport()->width(), offsetOf(row + 1) - top);
}

void TableView::scrollToEnd() {
    QScrollBar *bar = verticalScrollBar();
    // The rows measured on the way may make the content taller than estimated: go on until it holds.
    do
        bar->setValue(bar->maximum());
    while (bar->value() != bar->maximum());
}

void TableView::keyPressEvent(QKeyEvent *event) {
    QScrollBar *bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        bar->setValue(bar->minimum());
        break;
    case Qt::Key_End:
        scrollToEnd();
        break;
    case Qt::Key_PageUp:
        bar->triggerAction(QScrollBar::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QScrollBar::SliderPageStepAdd);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TableView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // Heights follow the width, and so does every cell's content.
    if (viewport()->width() != m_width)
        reloadData();
    else
        layoutCells();
}

void TableView::scrollContentsBy(int, int) {
    layoutCells();
}

int TableView::offsetOf(int row) const {
    const int measured = measuredCount();
    if (row <= measured)
        return m_offsets.at(std::max(0, row));
    return m_offsets.last() + (row - measured) * m_estimatedRowHeight;
}

int TableView::rowAtOffset(int y) const {
    const int measured = measuredCount();
    if (measured > 0 && y < m_offsets.last()) {
        const auto above = std::upper_bound(m_offsets.cbegin(), m_offsets.cend(), y);
        return std::clamp(int(above - m_offsets.cbegin()) - 1, 0, measured - 1);
    }
    if (m_estimatedRowHeight <= 0)
        return m_rowCount - 1;
    return std::min(m_rowCount - 1, measured + (y - m_offsets.last()) / m_estimatedRowHeight);
}

void TableView::measureRow() {
    const int row = measuredCount();
    m_offsets.append(m_offsets.last() + std::max(0, m_dataSource->heightForRow(this, row, m_width)));
}

void TableView::measureThrough(int bottom) {
    while (measuredCount() < m_rowCount && (m_estimatedRowHeight <= 0 || m_offsets.last() < bottom))
        measureRow();
}

void TableView::forgetHeightsFrom(int row) {
    m_offsets.resize(std::clamp(row, 0, measuredCount()) + 1);
}

void TableView::updateScrollRange() {
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void TableView::layoutCells() {
    // A scroll position clamped by a new range comes back here: this pass takes it into account.
    if (m_inLayout || !m_dataSource)
        return;
    const QScopedValueRollback<bool> guard(m_inLayout, true);
    const int height = viewport()->height();
    int top = verticalScrollBar()->value();
    for (;;) {
        measureThrough(top + height);
        updateScrollRange();
        if (verticalScrollBar()->value() == top)
            break;
        top = verticalScrollBar()->value();
    }

    int first = 0;
    int last = -1;
    if (m_rowCount > 0 && height > 0) {
        first = rowAtOffset(top);
        last = rowAtOffset(top + height - 1);
    }
    // While a button is held, the cells keep their rows: one of them has the press.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if (it.key() >= first && it.key() <= last) {
                ++it;
                continue;
            }
            enqueue(it.value());
            it = m_cells.erase(it);
        }
    }
    for (int row = first; row <= last; ++row) {
        if (!m_cells.contains(row))
            showCell(m_dataSource->cellForRow(this, row), row);
    }
    const int width = viewport()->width();
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int rowTop = offsetOf(it.key());
        it.value()->setGeometry(0, rowTop - top, width, offsetOf(it.key() + 1) - rowTop);
        if (it.value()->isHidden())
            it.value()->show();
    }
}

void TableView::showCell(TableViewCell *cell, int row) {
    if (!cell)
        return;
    // A cell its data source keeps (not queued) may come back while it still holds its old row.
    if (cell->m_row >= 0 && m_cells.value(cell->m_row) == cell)
        m_cells.remove(cell->m_row);
    if (cell->parentWidget() != viewport())
        cell->setParent(viewport());
    cell->m_row = row;
    m_cells.insert(row, cell);
}

void TableView::enqueue(TableViewCell *cell) {
    cell->prepareForReuse();
    cell->m_row = -1;
    cell->hide();
    if (!cell->reuseIdentifier().isEmpty())
        m_reuseQueue[cell->reuseIdentifier()].append(cell);
}

void TableView::recycleAll() {
    for (TableViewCell *cell : std::as_const(m_cells))
        enqueue(cell);
    m_cells.clear();
}
