#pragma once

#include "LoadMoreCell.h"

#include <QJsonValue>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class PagingController;
class QLabel;
class QVBoxLayout;

// A paged list on screen: one row widget per record of its paging controller and, exactly while more pages
// remain, the list's one load-more row after the last record. A tap on that row asks the controller for the
// next page (ignored while a request runs). Rows scroll by touch, by mouse drag and by the wheel.
class PagedTableView : public QScrollArea {
    Q_OBJECT
public:
    // Makes the row of the record at index, for the given row width.
    using RowFactory = std::function<QWidget *(const QJsonValue &record, int index, int width)>;

    PagedTableView(PagingController *paging, const LoadMoreCell::Style &loadMoreStyle, RowFactory rows,
                   QWidget *parent = nullptr);

    PagingController *paging() const { return m_paging; }
    // Made on first need and kept for the list's lifetime.
    LoadMoreCell *loadMoreCell();
    bool isLoadMoreRowShown() const;
    int rowCount() const; // record rows

    QWidget *rowAt(int index) const;

    // The note "暂无数据" at the top of the list (screen width x 30, at offsetY).
    void setEmptyNoteVisible(bool visible);
    bool isEmptyNoteVisible() const;
    QLabel *emptyNote() const { return m_emptyNote; }
    void setEmptyNoteOffset(int y) { m_emptyNoteY = y; }

    // Rebuilds the rows from the controller's records.
    void reloadData();
    // Taps on the load-more row are ignored while set (the list ignores touches during a filter load).
    void setTouchesEnabled(bool enabled) { m_touchesEnabled = enabled; }

signals:
    // A load-more tap started a request (the screen shows its busy HUD).
    void loadMoreStarted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onLoadMoreTapped();
    void updateLoadMoreText();

    PagingController *m_paging;
    LoadMoreCell::Style m_loadMoreStyle;
    RowFactory m_rows;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    QList<QWidget *> m_rowWidgets;
    QPointer<LoadMoreCell> m_loadMoreCell;
    QLabel *m_emptyNote = nullptr;
    int m_emptyNoteY = 0;
    int m_builtWidth = -1;
    bool m_touchesEnabled = true;
};
