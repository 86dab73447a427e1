/*
 * Wires one PagingController to one PagedTableView and drives them from the chain screens' filter
 * pop-ups. Every request carries the session's unique_id under config.accountKey. A plain load
 * sends nothing else, while a confirmed filter restarts paging from the first page in Filtered
 * mode with its fields. Replies and failures both dismiss the HUD. After that, a successful
 * filtered load with no records raises an alert, and a failure shows an error for the time
 * configured for its mode.
 */
#include "ChainList.h"

#include "platform/device/UserDefaults.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/points/lists/PagingController.h"
#include "ui/shell/common/Utils.h"

#include <QLineEdit>

namespace {
const QString Loading = QStringLiteral("加载中...");
} // namespace

ChainList::ChainList(const Config &config, PagedTableView::Rows rows, QWidget *tableParent)
    : QObject(tableParent)
    , m_config(config) {
    PagingController::Config paging;
    paging.path = config.path;
    paging.keys = PagingController::ReplyKeys::Obj;
    const QString accountKey = config.accountKey;
    // The id is read inside the lambda, each time the controller asks for base fields, rather than
    // once here.
    paging.baseFields = [accountKey] {
        return QJsonObject{{accountKey, UserDefaults::standard().stringForKey(QStringLiteral("unique_id"))}};
    };
    m_paging = new PagingController(paging, this);
    m_table = new PagedTableView(m_paging, LoadMoreCell::chainLoadMoreCell(), std::move(rows), tableParent);
    m_table->setProperty("tag", 1);
    m_table->setEmptyNoteOffset(config.emptyNoteY);
    m_table->setShowsEmptyNote(true);
    // Load-more passes the controller's current mode, so paging on through a date-range result
    // brings back the touch-blocking HUD.
    connect(m_table, &PagedTableView::loadMoreStarted, this, [this] { showBusy(m_paging->mode()); });
    connect(m_paging, &PagingController::replied, this,
            [this](const PagingController::Reply &reply) { onReplied(reply.mode, reply.success); });
    connect(m_paging, &PagingController::failed, this, [this](int, int mode) { onFailed(mode); });

    // Only the store-name filter has a search pop-up. With DateRange, m_searchView stays null and
    // searchAction builds the time picker instead.
    if (config.filter == Filter::StoreName) {
        m_searchView = new SearchPopupView(SearchPopupView::shopNameSearch(), this);
        m_searchView->setDelegate(this);
    }
}

void ChainList::loadPlainList() {
    ProgressHUD::showNonBlocking(Loading);
    m_paging->loadFirstPage({}, Plain);
}

void ChainList::searchAction() {
    if (m_searchView) {
        m_searchView->BtnTouchShow(m_config.searchTitle, QStringLiteral(" "));
        return;
    }
    // The picker is made on first use and then kept, so its fields still hold the last range when
    // it is shown again.
    if (!m_picker) {
        m_picker = new IntegralTimePickerView(this);
        m_picker->setDelegate(this);
    }
    m_picker->SHOW();
}

void ChainList::RightButtonAction(const QString &fieldName, const QString &value) {
    // Any other field name is sent unchanged as the key.
    const QString key = fieldName == QStringLiteral("门店名称") ? QStringLiteral("shopName") : fieldName;
    ProgressHUD::showNonBlocking(Loading);
    m_paging->loadFirstPage(QJsonObject{{key, value}}, Filtered);
}

void ChainList::RightButtonAction() {
    showBusy(Filtered);
    // Unlike the store-name search, the date range drops the old records before asking for the
    // first page.
    m_paging->clearRecords();
    // The confirmed range goes with every page; later edits of the pop-up's fields wait for a confirmation.
    m_paging->loadFirstPage(QJsonObject{{QStringLiteral("begintime"), m_picker->startfield()->text()},
                                        {QStringLiteral("endtime"), m_picker->endfield()->text()}},
                            Filtered);
}

void ChainList::showBusy(int mode) {
    // A date range is asked under the ordinary HUD, which keeps touches off the list; the other loads let
    // them through.
    if (mode == Filtered && m_config.filter == Filter::DateRange)
        ProgressHUD::show(Loading);
    else
        ProgressHUD::showNonBlocking(Loading);
}

void ChainList::onReplied(int mode, bool success) {
    ProgressHUD::dismiss();
    // Only a successful non-plain load that leaves no records raises the alert; an empty plain
    // list is left to the table's empty note.
    if (mode != Plain && success && m_paging->count() == 0)
        Utils::showAlertView(QStringLiteral("未查询到数据"));
}

void ChainList::onFailed(int mode) {
    ProgressHUD::dismiss();
    // Both durations default to 2 seconds, and each screen's config may set either one.
    ProgressHUD::showError(QStringLiteral("网络异常,请重试!"),
                           mode == Plain ? m_config.plainFailureSeconds : m_config.filterFailureSeconds);
}
