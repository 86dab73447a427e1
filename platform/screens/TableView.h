#pragma once

#include "RowHeights.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMap>

class ScrollIndicator;
class TableViewCell;
class TableViewDataSource;

// A list shown the way the phone's table view shows one: it asks its data source for the number of rows, for
// each row's height at its width and for the cells of the rows in sight, and for nothing more. A cell whose
// row scrolls out of sight waits in a reuse queue for the next row that comes in, so a list of any length
// costs what its visible rows cost. While a mouse button is held no cell changes its row: the cell under the
// pointer keeps getting its press, its moves and its release.
//
// With an estimated row height, a row is measured when it first comes into sight, and the rows not seen yet
// count at the estimate, however far the list jumps: going to the end measures the last rows, not the ones
// on the way. Rows measured above the ones in sight leave those where they are on screen. Without an
// estimate, every row is measured when the rows change. Changes are told with insertRows, deleteRows and
// reloadRows (or reloadData for all).
//
// The rows move as a finger moves them: a mouse drag scrolls them and a quick drag flings them; the wheel
// scrolls; a scroll indicator at the right edge shows while they move and can be dragged. A click on a row or
// a turn of the wheel gives the list the focus; with it, Page Up and Page Down move a screen, Home and End go
// to the first and the last row, Up and Down a step. Keys with a modifier are not the list's: they go on
// (Alt+Left goes back).
class TableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);
    ~TableView() override;

    void setDataSource(TableViewDataSource *dataSource);
    void setEstimatedRowHeight(int height);

    void reloadData();
    void insertRows(int first, int count);
    void deleteRows(int first, int count);
    void reloadRows(int first, int count);

    TableViewCell *dequeueReusableCell(const QString &identifier);

    int numberOfRows() const { return m_rowCount; }
    // The cell showing the row; null when the row is out of sight.
    TableViewCell *cellForRow(int row) const;
    QList<TableViewCell *> visibleCells() const;
    // The row's place in the viewport, from the heights measured (or estimated) so far.
    QRect rectForRow(int row) const;
    int contentHeight() const { return m_heights.total(); }

    ScrollIndicator *scrollIndicator() const { return m_scrollIndicator; }
    // Down to the last row.
    void scrollToEnd();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void takeKeys();
    int offsetOf(int row) const { return m_heights.top(row); }
    void measureRow(int row);
    void measureRowsInSight(int top);
    int firstRowInSight(int top) const;
    void updateScrollRange();
    void layoutCells();
    void showCell(TableViewCell *cell, int row);
    void enqueue(TableViewCell *cell);
    void recycleAll();

    TableViewDataSource *m_dataSource = nullptr;
    int m_estimatedRowHeight = 0;
    int m_rowCount = 0;
    int m_width = -1;
    RowHeights m_heights;
    QMap<int, TableViewCell *> m_cells;
    QHash<QString, QList<TableViewCell *>> m_reuseQueue;
    ScrollIndicator *m_scrollIndicator = nullptr;
    bool m_inLayout = false;
};
