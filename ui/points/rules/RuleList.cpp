/*
 * Wires a PagingController for the rules endpoint to a PagedTableView of RuleCell rows, plus a
 * SearchPopupView whose confirmation starts a search. GetRule and SerachRule both reload page 1
 * and tag the request with the Plain or Search mode; the paging controller's mode then tells
 * ruleWithParm which kind is active. Replies and failures come back through onReplied and
 * onFailed, which dismiss the progress HUD and pick their messages by mode and by Place.
 */
#include "RuleList.h"

#include "RuleCell.h"

#include "core/LegacyNumber.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/shell/common/Utils.h"

namespace {
const QString Loading = QStringLiteral("加载中...");
const QString NetworkFailure = QStringLiteral("网络异常,请重试!");

QString session(const char *key) {
    return UserDefaults::standard().stringForKey(QLatin1String(key));
}
} // namespace

RuleList::RuleList(Place place, QWidget *tableParent)
    : QObject(tableParent)
    , m_place(place) {
    PagingController::Config config;
    config.path = QStringLiteral("/mt/getMSCPLP");
    config.keys = PagingController::ReplyKeys::Obj;
    // The userId is read from the session each time this function runs, not fixed when the list is
    // built.
    config.baseFields = [] { return QJsonObject{{QStringLiteral("userId"), session("userId")}}; };
    m_paging = new PagingController(config, this);

    PagedTableView::Rows rows;
    rows.identifier = RuleCell::Identifier;
    // Every row has the fixed cell height, whatever the record holds.
    rows.height = [](const QJsonValue &, int) { return RuleCell::Height; };
    rows.cell = [](TableViewCell *reused, const QJsonValue &record, int, int width) -> TableViewCell * {
        // The static_cast relies on reused cells coming only from rows of RuleCell::Identifier.
        auto *cell = reused ? static_cast<RuleCell *>(reused) : new RuleCell;
        // userType is read for each row, so the points column follows the current session. Type 1
        // is a shop assistant and shows sellerPoint.
        const bool shopAssistant = LegacyNumber::intValue(session("userType")) == 1;
        cell->setRecord(record.toObject(), shopAssistant, width);
        return cell;
    };
    rows.estimatedHeight = RuleCell::Height;
    m_table = new PagedTableView(m_paging, LoadMoreCell::ruleLoadMoreCell(), rows, tableParent);
    m_table->setObjectName(QStringLiteral("ruleTableView"));
    // Unlike the phone, an empty list (a search that found nothing among them) says so.
    m_table->setShowsEmptyNote(true);
    m_table->setProperty("tag", 3);
    // Each load-more shows the loading HUD, which onReplied or onFailed dismisses.
    connect(m_table, &PagedTableView::loadMoreStarted, this, [] { ProgressHUD::show(Loading); });

    m_searchView = new SearchPopupView(SearchPopupView::ruleSearch(), this);
    m_searchView->setDelegate(this);

    connect(m_paging, &PagingController::replied, this,
            [this](const PagingController::Reply &reply) { onReplied(reply.mode, reply.success); });
    connect(m_paging, &PagingController::failed, this, [this](int, int mode) { onFailed(mode); });
}

bool RuleList::ruleWithParm() const {
    return m_paging->mode() == Search;
}

// Names outside the three known ones pass through unchanged, so a field that already is a request
// key still works.
QString RuleList::requestKey(const QString &fieldName) {
    if (fieldName == QStringLiteral("产品名称"))
        return QStringLiteral("productsName");
    if (fieldName == QStringLiteral("生产企业"))
        return QStringLiteral("productsEnterprise");
    if (fieldName == QStringLiteral("产品规格"))
        return QStringLiteral("spec");
    return fieldName;
}

void RuleList::GetRule() {
    m_paging->loadFirstPage({}, Plain);
}

void RuleList::SerachRule(const QString &key, const QString &value) {
    // Mode Search is what later load-mores and ruleWithParm see until GetRule loads with Plain.
    m_paging->loadFirstPage(QJsonObject{{key, value}}, Search);
}

// The key and value are kept so ruleWithSearchkey and ruleWithValue report the last search.
// GetRule does not clear them.
void RuleList::RightButtonAction(const QString &fieldName, const QString &value) {
    ProgressHUD::show(Loading);
    m_searchKey = requestKey(fieldName);
    m_searchValue = value;
    SerachRule(m_searchKey, m_searchValue);
}

void RuleList::openSearch() {
    m_searchView->BtnTouchShow(m_place == Place::CentreTab ? QStringLiteral("查询积分规则")
                                                           : QStringLiteral("查询积分"),
                               QStringLiteral(" "));
}

// A plain load reports only a failure. A search alerts when a successful reply leaves no rows, and
// it reports a failed search only on the rules screen.
void RuleList::onReplied(int mode, bool success) {
    ProgressHUD::dismiss();
    if (mode == Plain) {
        if (!success)
            ProgressHUD::showError(QStringLiteral("加载数据失败,请重试!"), 1.5);
        return;
    }
    if (success && m_paging->count() == 0)
        Utils::showAlertView(QStringLiteral("未查询到数据"));
    else if (!success && m_place == Place::RulesScreen)
        ProgressHUD::showError(QStringLiteral("查询失败,请重试!"), 1.5);
}

// On the centre tab every network failure shows the same message for 2 seconds. The rules screen
// shows a plain-load failure differently from a search timeout, each for 1.5 seconds.
void RuleList::onFailed(int mode) {
    ProgressHUD::dismiss();
    if (m_place == Place::CentreTab) {
        ProgressHUD::showError(NetworkFailure, 2.0);
        return;
    }
    ProgressHUD::showError(mode == Plain ? NetworkFailure : QStringLiteral("网络超时,请重试!"), 1.5);
}
