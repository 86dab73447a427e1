#pragma once

#include "CodeRecordCell.h"

#include "platform/screens/TableView.h"
#include "platform/screens/TableViewDataSource.h"

#include <QPoint>
#include <QPointer>

class CodeRecordDayModel;

// The list of one scan records page: the rows of its day model (headers, then each day's records unless the
// day is collapsed), with cells for the rows in sight only, reused as the list scrolls. The rows follow the
// model as it changes; a row's height is measured when it first comes into sight. A click on a day's header
// (a press released in place, not a drag) is reported.
class CodeRecordTable : public TableView, private TableViewDataSource {
    Q_OBJECT
public:
    CodeRecordTable(CodeRecordDayModel *model, CodeRecordCell::Style style, QWidget *parent = nullptr);

    CodeRecordDayModel *model() const { return m_model.data(); }
    using TableView::cellForRow;

signals:
    void headerTapped(int section);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int numberOfRows(const TableView *table) const override;
    int heightForRow(const TableView *table, int row, int width) const override;
    TableViewCell *cellForRow(TableView *table, int row) override;
    int rowAt(const QPoint &viewportPosition) const;

    QPointer<CodeRecordDayModel> m_model; // the screen's, which may go first
    CodeRecordCell::Style m_style;
    int m_pressedRow = -1;
    QPoint m_pressedAt;
};
