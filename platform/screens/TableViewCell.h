#pragma once

#include <QString>
#include <QWidget>

// One row of a TableView. A cell with a reuse identifier waits in its table's reuse queue once its row has
// scrolled out of sight and comes back from dequeueReusableCell to show another row; a cell without one is
// kept by its data source (a list's one load-more row) and only hidden.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit TableViewCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // The row the cell shows; -1 while it is out of sight.
    int row() const { return m_row; }

protected:
    // The cell leaves its row: what belongs to that row (a press in progress) goes.
    virtual void prepareForReuse() {}

private:
    friend class TableView;

    QString m_reuseIdentifier;
    int m_row = -1;
};
