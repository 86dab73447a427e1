#include "TableView.h"

#include "TableViewCell.h"
#include "TableViewDataSource.h"
#include "ViewController.h"

#include "platform/input/DragScroll.h"
#include "platform/input/ScrollIndicator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QScroller>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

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
    // The row at the top stays at the top, where it was on screen.
    QScrollBar *bar = verticalScrollBar();
    const int anchor = firstRowInSight(bar->value());
    const int anchorY = anchor >= 0 ? offsetOf(anchor) - bar->value() : 0;
    recycleAll();
    m_rowCount = m_dataSource ? std::max(0, m_dataSource->numberOfRows(this)) : 0;
    m_width = viewport()->width();
    m_heights.reset(m_rowCount, m_estimatedRowHeight);
    if (m_estimatedRowHeight <= 0) {
        for (int row = 0; row < m_rowCount; ++row)
            measureRow(row);
    }
    if (anchor >= 0 && anchor < m_rowCount) {
        const QScopedValueRollback<bool> guard(m_inLayout, true);
        updateScrollRange();
        bar->setValue(offsetOf(anchor) - anchorY);
    }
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
    m_heights.insert(first, count);
    if (m_estimatedRowHeight <= 0) {
        for (int row = first; row < first + count; ++row)
            measureRow(row);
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
    m_heights.remove(first, count);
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
        // A row seen before is measured again; a new height moves the rows below.
        if (m_heights.isMeasured(row))
            measureRow(row);
    }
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
    // The last rows, once measured, may make the content taller than estimated: go on until it holds.
    do
        bar->setValue(bar->maximum());
    while (bar->value() != bar->maximum());
}

void TableView::keyPressEvent(QKeyEvent *event) {
    // Only the plain keys move the list. A key with a modifier means something else (Alt+Left goes back), and
    // the keys a list has no use for (Esc, Left, Right) go on to the screen and the window.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore();
        return;
    }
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
    case Qt::Key_Up:
        bar->triggerAction(QScrollBar::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        bar->triggerAction(QScrollBar::SliderSingleStepAdd);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void TableView::wheelEvent(QWheelEvent *event) {
    // A list the user scrolls takes the keys, as one clicked does (Qt gives the wheel's focus only to a real
    // device's turn, and takes it from a field being edited as well: the list is what the user moves now).
    const QPoint turn = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    if (std::abs(turn.y()) > std::abs(turn.x()))
        takeKeys();
    QAbstractScrollArea::wheelEvent(event);
}

// Only a list of the screen on top takes them: one whose screen slides in or out (the wheel still reaches it
// then) or lies under another leaves the focus where it is.
void TableView::takeKeys() {
    QWidget *focus = QApplication::focusWidget();
    if (focus == this || isAncestorOf(focus) || !isVisible() || !isEnabled())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *screen = qobject_cast<ViewController *>(w)) {
            if (screen->appearance() != ViewController::Appearance::Appeared)
                return;
            break;
        }
    }
    setFocus(Qt::MouseFocusReason);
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

void TableView::measureRow(int row) {
    m_heights.setMeasured(row, m_dataSource->heightForRow(this, row, m_width));
}

// Measures the rows not measured yet from the one at the top down to the bottom of the view.
void TableView::measureRowsInSight(int top) {
    const int bottom = top + viewport()->height();
    for (int row = std::max(0, m_heights.rowAt(top)); row < m_rowCount && offsetOf(row) < bottom; ++row) {
        if (!m_heights.isMeasured(row))
            measureRow(row);
    }
}

// The first row that had a cell and is still in sight at the top: measuring the rows above it must not move
// it on screen.
int TableView::firstRowInSight(int top) const {
    const int bottom = top + viewport()->height();
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int rowTop = offsetOf(it.key());
        if (rowTop + m_heights.height(it.key()) > top && rowTop < bottom)
            return it.key();
    }
    return -1;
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
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    int top = bar->value();
    const int anchor = firstRowInSight(top);
    int anchorTop = anchor >= 0 ? offsetOf(anchor) : 0;
    const int contentBefore = contentHeight();
    for (;;) {
        measureRowsInSight(top);
        if (anchor >= 0 && offsetOf(anchor) != anchorTop) {
            top += offsetOf(anchor) - anchorTop;
            anchorTop = offsetOf(anchor);
        }
        updateScrollRange();
        bar->setValue(top);
        if (bar->value() == top)
            break;
        top = bar->value();
    }
    // A drag or a fling under way goes on from here, over the new length.
    if (contentHeight() != contentBefore && QScroller::hasScroller(viewport()) &&
        QScroller::scroller(viewport())->state() != QScroller::Inactive)
        QScroller::scroller(viewport())->resendPrepareEvent();

    int first = 0;
    int last = -1;
    if (m_rowCount > 0 && height > 0) {
        first = m_heights.rowAt(top);
        last = m_heights.rowAt(top + height - 1);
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
