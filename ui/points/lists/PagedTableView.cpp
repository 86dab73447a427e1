#include "PagedTableView.h"

#include "PagingController.h"

#include "platform/input/DragScroll.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int EmptyNoteHeight = 30;
} // namespace

PagedTableView::PagedTableView(PagingController *paging, const LoadMoreCell::Style &loadMoreStyle,
                               RowFactory rows, QWidget *parent)
    : QScrollArea(parent)
    , m_paging(paging)
    , m_loadMoreStyle(loadMoreStyle)
    , m_rows(std::move(rows))
    , m_content(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("pagedTableContent"));
    m_content->setAutoFillBackground(true);
    QPalette white = m_content->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_content->setPalette(white);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setWidget(m_content);

    DragScroll::install(this, DragScroll::Press::AtOnce);

    connect(m_paging, &PagingController::changed, this, &PagedTableView::reloadData);
}

LoadMoreCell *PagedTableView::loadMoreCell() {
    if (!m_loadMoreCell) {
        m_loadMoreCell = new LoadMoreCell(m_loadMoreStyle, m_content);
        m_loadMoreCell->hide();
        connect(m_loadMoreCell, &LoadMoreCell::tapped, this, &PagedTableView::onLoadMoreTapped);
        m_layout->insertWidget(m_layout->count() - 1, m_loadMoreCell);
    }
    return m_loadMoreCell;
}

bool PagedTableView::isLoadMoreRowShown() const {
    return m_loadMoreCell && !m_loadMoreCell->isHidden();
}

int PagedTableView::rowCount() const {
    return int(m_rowWidgets.size());
}

QWidget *PagedTableView::rowAt(int index) const {
    return m_rowWidgets.value(index);
}

void PagedTableView::setEmptyNoteVisible(bool visible) {
    if (!visible) {
        if (m_emptyNote) {
            m_emptyNote->clear();
            m_emptyNote->hide();
        }
        return;
    }
    if (!m_emptyNote) {
        m_emptyNote = new QLabel(m_content);
        m_emptyNote->setObjectName(QStringLiteral("confootlabel"));
        m_emptyNote->setTextFormat(Qt::PlainText);
        m_emptyNote->setAlignment(Qt::AlignCenter);
        m_emptyNote->setStyleSheet(QStringLiteral("color: black;"));
    }
    m_emptyNote->setText(QStringLiteral("暂无数据"));
    m_emptyNote->setGeometry(0, m_emptyNoteY, viewport()->width(), EmptyNoteHeight);
    m_emptyNote->show();
    m_emptyNote->raise();
}

bool PagedTableView::isEmptyNoteVisible() const {
    return m_emptyNote && !m_emptyNote->isHidden();
}

void PagedTableView::reloadData() {
    const int width = viewport()->width();
    const QJsonArray &records = m_paging->records();
    // Rows whose record is unchanged stay; from the first difference on, rows are made anew.
    int keep = 0;
    if (width == m_builtWidth) {
        while (keep < m_rowWidgets.size() && keep < records.size() &&
               m_rowWidgets.at(keep)->property("record").toJsonValue() == records.at(keep))
            ++keep;
    }
    while (m_rowWidgets.size() > keep) {
        QWidget *row = m_rowWidgets.takeLast();
        m_layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    for (int index = keep; index < records.size(); ++index) {
        QWidget *row = m_rows(records.at(index), index, width);
        row->setParent(m_content);
        row->setProperty("record", QVariant::fromValue(records.at(index)));
        m_layout->insertWidget(index, row);
        row->show();
        m_rowWidgets.append(row);
    }
    m_builtWidth = width;

    if (m_paging->hasMore()) {
        LoadMoreCell *cell = loadMoreCell();
        cell->initself();
        updateLoadMoreText();
        cell->show();
    } else if (m_loadMoreCell) {
        m_loadMoreCell->hide();
    }
    if (m_emptyNote)
        m_emptyNote->raise();
}

void PagedTableView::updateLoadMoreText() {
    if (m_loadMoreCell)
        m_loadMoreCell->setDisplayText(m_paging->isLoadingMore() ? LoadMoreCell::LoadingText
                                                                 : LoadMoreCell::MoreText);
}

void PagedTableView::onLoadMoreTapped() {
    if (!m_touchesEnabled)
        return;
    if (m_paging->loadMore())
        emit loadMoreStarted();
}

void PagedTableView::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    if (viewport()->width() != m_builtWidth && m_builtWidth >= 0)
        reloadData();
    if (m_emptyNote)
        m_emptyNote->resize(viewport()->width(), EmptyNoteHeight);
}
