/*
 * Shows a PagingController's records as table rows and acts as its own data source. The
 * controller's signals drive full reloads, row inserts for appended pages, single-row reloads for
 * replaced records, and the insertion or removal of one trailing load-more row that tracks
 * hasMore. That row's cell is created once, lives under the viewport and shows the More or Loading
 * text according to isLoadingMore. A tap on it asks the controller for the next page. An optional
 * empty note at the top appears only after a reply leaves the list with no records and no load
 * running.
 */
#include "PagedTableView.h"

#include "PagingController.h"

#include <QLabel>

namespace {
constexpr int EmptyNoteHeight = 30;
const QString EmptyText = QStringLiteral("暂无数据");

} // namespace

PagedTableView::PagedTableView(PagingController *paging, const LoadMoreCell::Style &loadMoreStyle, Rows rows,
                               QWidget *parent)
    : TableView(parent)
    , m_paging(paging)
    , m_loadMoreStyle(loadMoreStyle)
    , m_rows(std::move(rows)) {
    viewport()->setAutoFillBackground(true);
    QPalette white = viewport()->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(white);

    connect(m_paging, &PagingController::recordsReset, this, &PagedTableView::onRecordsReset);
    connect(m_paging, &PagingController::recordsAppended, this, &PagedTableView::insertRows);
    connect(m_paging, &PagingController::recordReplaced, this, [this](int index) { reloadRows(index, 1); });
    connect(m_paging, &PagingController::changed, this, &PagedTableView::onChanged);
    // Only a reply can say that there is nothing: after a failure the list does not know.
    connect(m_paging, &PagingController::replied, this, [this] {
        m_replied = true;
        updateEmptyNote();
    });
    connect(m_paging, &PagingController::failed, this, [this] {
        m_replied = false;
        updateEmptyNote();
    });

    setEstimatedRowHeight(m_rows.estimatedHeight);
    // The load-more row is counted from the start when the controller already reports more pages.
    m_loadMoreRowShown = m_paging->hasMore();
    setDataSource(this);
}

LoadMoreCell *PagedTableView::loadMoreCell() {
    if (!m_loadMoreCell) {
        m_loadMoreCell = new LoadMoreCell(m_loadMoreStyle, viewport());
        m_loadMoreCell->hide();
        connect(m_loadMoreCell, &LoadMoreCell::tapped, this, &PagedTableView::onLoadMoreTapped);
    }
    return m_loadMoreCell;
}

int PagedTableView::rowCount() const {
    // Subtracts the trailing load-more row so only record rows are counted.
    return numberOfRows() - (m_loadMoreRowShown ? 1 : 0);
}

QWidget *PagedTableView::rowAt(int index) const {
    if (index < 0 || index >= rowCount())
        return nullptr;
    return cellForRow(index);
}

void PagedTableView::setShowsEmptyNote(bool shows) {
    m_showsEmptyNote = shows;
    updateEmptyNote();
}

bool PagedTableView::isEmptyNoteVisible() const {
    return m_emptyNote && !m_emptyNote->isHidden();
}

int PagedTableView::numberOfRows(const TableView *) const {
    return m_paging->count() + (m_loadMoreRowShown ? 1 : 0);
}

int PagedTableView::heightForRow(const TableView *, int row, int width) const {
    // Rows past the last record can only be the load-more row, which takes its height from the
    // style.
    if (row >= m_paging->count())
        return m_loadMoreStyle.height;
    return m_rows.height(m_paging->records().at(row), width);
}

TableViewCell *PagedTableView::cellForRow(TableView *, int row) {
    if (row >= m_paging->count()) {
        LoadMoreCell *cell = loadMoreCell();
        cell->initself();
        // The text follows the controller each time the row is drawn again.
        updateLoadMoreText();
        return cell;
    }
    return m_rows.cell(dequeueReusableCell(m_rows.identifier), m_paging->records().at(row), row,
                       viewport()->width());
}

void PagedTableView::onRecordsReset() {
    m_loadMoreRowShown = m_paging->hasMore();
    reloadData();
}

// The loading state or the more-pages state changed: the load-more row comes, goes or changes its text.
void PagedTableView::onChanged() {
    const bool wanted = m_paging->hasMore();
    // Example: 10 records with the row shown, then hasMore turns false: row 10 is deleted; turning
    // true again inserts it at index 10.
    if (wanted != m_loadMoreRowShown) {
        m_loadMoreRowShown = wanted;
        if (wanted)
            insertRows(m_paging->count(), 1);
        else
            deleteRows(m_paging->count(), 1);
    }
    updateLoadMoreText();
    updateEmptyNote();
}

void PagedTableView::updateLoadMoreText() {
    if (m_loadMoreCell)
        m_loadMoreCell->setDisplayText(m_paging->isLoadingMore() ? LoadMoreCell::LoadingText
                                                                 : LoadMoreCell::MoreText);
}

// The note says what the list shows now: nothing, once a reply has left it without records.
void PagedTableView::updateEmptyNote() {
    // The note needs a reply since the last failure, no load running and zero records; with the
    // note turned off nothing changes.
    if (m_showsEmptyNote)
        setEmptyNoteVisible(m_replied && !m_paging->isLoading() && m_paging->count() == 0);
}

void PagedTableView::setEmptyNoteVisible(bool visible) {
    if (!visible) {
        if (m_emptyNote) {
            // The label is kept for reuse; it is only cleared and hidden.
            m_emptyNote->clear();
            m_emptyNote->hide();
        }
        return;
    }
    if (!m_emptyNote) {
        m_emptyNote = new QLabel(this);
        m_emptyNote->setObjectName(QStringLiteral("confootlabel"));
        m_emptyNote->setTextFormat(Qt::PlainText);
        m_emptyNote->setAlignment(Qt::AlignCenter);
        m_emptyNote->setStyleSheet(QStringLiteral("color: black;"));
    }
    m_emptyNote->setText(EmptyText);
    // Placed each time it is shown, so an offset set by setEmptyNoteOffset applies on the next
    // show; raise keeps it above the rows.
    m_emptyNote->setGeometry(0, m_emptyNoteY, viewport()->width(), EmptyNoteHeight);
    m_emptyNote->show();
    m_emptyNote->raise();
}

void PagedTableView::onLoadMoreTapped() {
    if (!m_touchesEnabled)
        return;
    // loadMore refuses while a request runs or when no pages remain, so loadMoreStarted is emitted
    // only for a request actually sent.
    if (m_paging->loadMore())
        emit loadMoreStarted();
}

void PagedTableView::resizeEvent(QResizeEvent *event) {
    TableView::resizeEvent(event);
    if (m_emptyNote)
        m_emptyNote->resize(viewport()->width(), EmptyNoteHeight);
}
