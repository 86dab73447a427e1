#pragma once

#include "LoadMoreCell.h"

#include "platform/screens/TableView.h"
#include "platform/screens/TableViewDataSource.h"

#include <QJsonValue>
#include <QPointer>

#include <functional>

class PagingController;
class QLabel;

// A paged list on screen: a row for each record of its paging controller and, exactly while more pages
// remain, the list's one load-more row after the last record. Only the rows in sight have cells; a page that
// arrives adds its rows, a replaced record redraws its own row. A tap on the load-more row asks the
// controller for the next page (ignored while a request runs). Rows scroll by touch, by mouse drag and by the
// wheel.
class PagedTableView : public TableView, private TableViewDataSource {
    Q_OBJECT
public:
    // How a list shows its records: the height of a record's row at a width (measured from its text, no cell
    // made for it), and the cell of a record: the reused cell (null when none is waiting) set up for the
    // record, or a new one. The rows of records not yet seen count at the estimated height.
    struct Rows {
        QString identifier;
        std::function<int(const QJsonValue &record, int width)> height;
        std::function<TableViewCell *(TableViewCell *reused, const QJsonValue &record, int row, int width)>
            cell;
        int estimatedHeight = 0;
    };

    PagedTableView(PagingController *paging, const LoadMoreCell::Style &loadMoreStyle, Rows rows,
                   QWidget *parent = nullptr);

    using TableView::cellForRow;
    using TableView::numberOfRows;

    PagingController *paging() const { return m_paging; }
    // Made on first need and kept for the list's lifetime.
    LoadMoreCell *loadMoreCell();
    bool isLoadMoreRowShown() const { return m_loadMoreRowShown; }
    int rowCount() const; // record rows

    // The row of the record at index while it is in sight, else null.
    QWidget *rowAt(int index) const;

    // The note "暂无数据" at the top of the list (screen width x 30, at offsetY), shown whenever a reply has
    // left the list without records, and only then: not while a load runs, not after a failure.
    void setShowsEmptyNote(bool shows);
    bool isEmptyNoteVisible() const;
    QLabel *emptyNote() const { return m_emptyNote; }
    void setEmptyNoteOffset(int y) { m_emptyNoteY = y; }

    // Taps on the load-more row are ignored while set (the list ignores touches during a filter load).
    void setTouchesEnabled(bool enabled) { m_touchesEnabled = enabled; }

signals:
    // A load-more tap started a request (the screen shows its busy HUD).
    void loadMoreStarted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int numberOfRows(const TableView *table) const override;
    int heightForRow(const TableView *table, int row, int width) const override;
    TableViewCell *cellForRow(TableView *table, int row) override;

    void onRecordsReset();
    void onChanged();
    void onLoadMoreTapped();
    void updateLoadMoreText();
    void updateEmptyNote();
    void setEmptyNoteVisible(bool visible);

    PagingController *m_paging;
    LoadMoreCell::Style m_loadMoreStyle;
    Rows m_rows;
    QPointer<LoadMoreCell> m_loadMoreCell;
    QLabel *m_emptyNote = nullptr;
    int m_emptyNoteY = 0;
    bool m_showsEmptyNote = false;
    bool m_replied = false;
    bool m_loadMoreRowShown = false;
    bool m_touchesEnabled = true;
};
