#pragma once

class TableView;
class TableViewCell;

// What a TableView asks of the screen that owns its rows.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfRows(const TableView *table) const = 0;
    // The row's height at the table's width, measured from its content (no cell is made for it).
    virtual int heightForRow(const TableView *table, int row, int width) const = 0;
    // The cell of a row that comes into sight: one from the table's reuse queue or a new one, showing the
    // row.
    virtual TableViewCell *cellForRow(TableView *table, int row) = 0;
};
