#include "CodeRecordTable.h"

#include "CodeRecordDayModel.h"

#include <QApplication>
#include <QMouseEvent>

namespace {
// Most rows of a stored page are records; a processed record has a product line or two.
constexpr int EstimatedStoredRow = CodeRecordCell::StoredRowHeight;
constexpr int EstimatedProcessedRow = 91;
} // namespace

CodeRecordTable::CodeRecordTable(CodeRecordDayModel *model, CodeRecordCell::Style style, QWidget *parent)
    : TableView(parent)
    , m_model(model)
    , m_style(style) {
    setEstimatedRowHeight(style == CodeRecordCell::Style::Processed ? EstimatedProcessedRow
                                                                    : EstimatedStoredRow);
    connect(model, &QAbstractItemModel::modelReset, this, &TableView::reloadData);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last) {
                reloadRows(first.row(), last.row() - first.row() + 1);
            });
    setDataSource(this);
}

int CodeRecordTable::numberOfRows(const TableView *) const {
    return m_model ? m_model->rowCount() : 0;
}

int CodeRecordTable::heightForRow(const TableView *, int row, int) const {
    return m_model ? CodeRecordCell::rowHeight(m_model, row) : 0;
}

TableViewCell *CodeRecordTable::cellForRow(TableView *, int row) {
    if (!m_model)
        return nullptr;
    const bool header = m_model->index(row).data(CodeRecordDayModel::RowKindRole).toInt() ==
                        int(CodeRecordDayModel::RowKind::Header);
    TableViewCell *cell = dequeueReusableCell(CodeRecordCell::identifier(m_style, header));
    if (!cell)
        cell = new CodeRecordCell(m_style, header, m_model);
    cell->update();
    return cell;
}

int CodeRecordTable::rowAt(const QPoint &viewportPosition) const {
    for (TableViewCell *cell : visibleCells()) {
        if (cell->geometry().contains(viewportPosition))
            return cell->row();
    }
    return -1;
}

// The cells take no mouse events: a press on a row reaches the list's viewport, where the pager and the
// pull-to-refresh see it as well.
void CodeRecordTable::mousePressEvent(QMouseEvent *event) {
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    m_pressedAt = event->position().toPoint();
    event->accept();
}

// A drag that scrolls the list ends with a release far outside it; one the pager takes never comes here.
void CodeRecordTable::mouseReleaseEvent(QMouseEvent *event) {
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    event->accept();
    const QPoint at = event->position().toPoint();
    if (!m_model || pressed < 0 || (at - m_pressedAt).manhattanLength() > QApplication::startDragDistance() ||
        rowAt(at) != pressed)
        return;
    const QModelIndex index = m_model->index(pressed);
    if (index.data(CodeRecordDayModel::RowKindRole).toInt() == int(CodeRecordDayModel::RowKind::Header))
        emit headerTapped(index.data(CodeRecordDayModel::SectionRole).toInt());
}
