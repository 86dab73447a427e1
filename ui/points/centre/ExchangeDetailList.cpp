/*
 * Builds the exchange-details list: a paging controller that posts to the person or shop
 * expenditure path with the session's user id, and a paged table whose rows are
 * ExchangeDetailCell, sized by the cell's own rowHeight. loadDefaultRange and RightButtonAction
 * both end in request, which asks the controller for a first page with a start and an end time. A
 * cell's stateAction runs StateAction, which asks for confirmation; sendOrderAction then posts the
 * order action, and onOrderReply rewrites the tapped row locally on "success". The HUD shown for a
 * load or a picker search is dismissed on either reply or failure, which also re-enables the
 * table's touches.
 */
#include "ExchangeDetailList.h"

#include "ExchangeDetailCell.h"

#include "app/AppDelegate.h"
#include "core/Clock.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QLineEdit>

namespace {
const QString LoadingHudText = QStringLiteral("加载中...");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

QString sessionValue(const char *key) {
    return UserDefaults::standard().stringForKey(QLatin1String(key));
}

// The record as it reads once an order action has moved it to the new state. "wxState" is the back end's
// remark on the state it sent, so it goes with it rather than stand beside a state it does not describe.
QJsonObject afterOrderAction(QJsonObject record, int state) {
    // The state is stored as a string, so 3 becomes "3", the form reviewState reads back like any
    // number in a reply.
    record.insert(QStringLiteral("state"), QString::number(state));
    record.remove(QStringLiteral("wxState"));
    return record;
}

} // namespace

ExchangeDetailList::ExchangeDetailList(bool person, QWidget *tableParent)
    : QObject(tableParent)
    , m_person(person) {
    PagingController::Config config;
    config.path = person ? QStringLiteral("/mt/person/getExpenditureDetailsIOS")
                         : QStringLiteral("/mt/shop/getExpenditureDetailsIOS");
    config.keys = PagingController::ReplyKeys::DataList;
    config.sendsShowCount = true;
    // A function rather than a fixed object, so the user id is read from UserDefaults each time
    // the controller calls it, not once at construction.
    config.baseFields = [] { return QJsonObject{{QStringLiteral("userId"), sessionValue("userId")}}; };
    m_paging = new PagingController(config, this);

    PagedTableView::Rows rows;
    rows.identifier = ExchangeDetailCell::Identifier;
    rows.height = [person](const QJsonValue &record, int width) {
        return ExchangeDetailCell::rowHeight(record.toObject(), person, width);
    };
    // Only a newly made cell is connected to StateAction, so a reused cell is never connected
    // twice; setRecord gives the cell the row its action button reports.
    rows.cell = [this](TableViewCell *reused, const QJsonValue &record, int row,
                       int width) -> TableViewCell * {
        auto *cell = static_cast<ExchangeDetailCell *>(reused);
        if (!cell) {
            cell = new ExchangeDetailCell(m_person);
            connect(cell, &ExchangeDetailCell::stateAction, this, &ExchangeDetailList::StateAction);
        }
        cell->setRecord(record.toObject(), row, width);
        return cell;
    };
    rows.estimatedHeight = person ? 80 : 81;
    m_table = new PagedTableView(m_paging, LoadMoreCell::conLoadMoreCell(), rows, tableParent);
    m_table->setObjectName(QStringLiteral("conversionTabelView"));
    m_table->setProperty("tag", 1);
    m_table->setShowsEmptyNote(true);
    connect(m_table, &PagedTableView::loadMoreStarted, this, [] { ProgressHUD::show(LoadingHudText); });
    // Touches come back here because RightButtonAction turns them off for the length of its
    // request.
    connect(m_paging, &PagingController::replied, this, [this] {
        ProgressHUD::dismiss();
        m_table->setTouchesEnabled(true);
    });
    connect(m_paging, &PagingController::failed, this, [this] {
        ProgressHUD::dismiss();
        ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 2.0);
        m_table->setTouchesEnabled(true);
    });
}

QString ExchangeDetailList::GetLastThreeDay() {
    // 259200 seconds is three days back from local now, so on the 10th of a month this gives the
    // 7th's date.
    return Clock::now().toLocalTime().addSecs(-259200).date().toString(DateFormat);
}

QString ExchangeDetailList::Todaytime() {
    return Clock::now().toLocalTime().date().toString(DateFormat);
}

void ExchangeDetailList::loadDefaultRange() {
    // The range runs from 00:00:01 three days back to 23:59:59 today, so it covers four calendar
    // days.
    request(GetLastThreeDay() + QStringLiteral(" 00:00:01"), Todaytime() + QStringLiteral(" 23:59:59"));
}

void ExchangeDetailList::request(const QString &start, const QString &end) {
    m_paging->loadFirstPage(
        QJsonObject{{QStringLiteral("startTime"), start}, {QStringLiteral("endTime"), end}});
}

void ExchangeDetailList::TimePickerAction() {
    // The picker is made once, on first use, and the list becomes its delegate.
    if (!m_picker) {
        m_picker = new IntegralTimePickerView(this);
        m_picker->setDelegate(this);
    }
    m_picker->SHOW();
}

// Expects the picker to exist already. Clearing the records first stops the old range's rows from
// staying on screen beside the new range's; the picker's field texts get the same day-start and
// day-end times as the default range.
void ExchangeDetailList::RightButtonAction() {
    ProgressHUD::show(LoadingHudText);
    m_table->setTouchesEnabled(false);
    m_paging->clearRecords();
    request(m_picker->startfield()->text() + QStringLiteral(" 00:00:01"),
            m_picker->endfield()->text() + QStringLiteral(" 23:59:59"));
}

void ExchangeDetailList::StateAction(int row) {
    // The row comes from a cell's tag and may no longer exist after a reload, so an out-of-range
    // row does nothing.
    if (row < 0 || row >= m_paging->count())
        return;
    const QJsonObject record = m_paging->records().at(row).toObject();
    const int state = ExchangeDetailCell::reviewState(record);
    // Only state 0 (under review, offered cancelling) and state 1 (approved, offered confirming
    // receipt) have an action; any other state is ignored.
    if (state != 0 && state != 1)
        return;
    const bool cancel = state == 0;
    auto *alert = new AlertView(cancel ? QStringLiteral("确定取消兑换吗?") : QStringLiteral("确定收款吗?"),
                                QString(), QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setCallback(
        [this, row, record, cancel](AlertView *, int index) {
            // Only button index 1 sends the action; the record copy is captured so the reply can
            // check whether the row still holds it.
            if (index == 1)
                sendOrderAction(cancel ? QStringLiteral("/mt/api/cancelConvert")
                                       : QStringLiteral("/mt/api/confirmReceipt"),
                                row, record, cancel);
        },
        this);
    alert->show();
}

void ExchangeDetailList::sendOrderAction(const QString &path, int row, const QJsonObject &record,
                                         bool cancel) {
    // Without an engine nothing is sent and the row stays as it is.
    if (!AppDelegate::sharedEngine())
        return;
    // The back end's names differ from the record's: "logId" takes the record's "id" and
    // "exAllIntegral" takes "freezeAll".
    const QJsonObject fields{
        {QStringLiteral("userId"), sessionValue("userId")},
        {QStringLiteral("cashId"), record.value(QStringLiteral("cashId"))},
        {QStringLiteral("logId"), record.value(QStringLiteral("id"))},
        {QStringLiteral("orderCode"), record.value(QStringLiteral("orderCode"))},
        {QStringLiteral("exAllIntegral"), record.value(QStringLiteral("freezeAll"))},
    };
    AppDelegate::sharedEngine()->postEncrypted(
        path, fields, BaseEngine::SignVariant::LoginSuccess, this,
        [this, row, record, cancel](const QJsonValue &reply) {
            ProgressHUD::dismiss();
            onOrderReply(row, record, cancel, JsonText::text(reply.toObject().value(QStringLiteral("msg"))));
        },
        [](const NetworkError &) {
            // A network failure leaves the row unchanged; only the error is shown.
            ProgressHUD::dismiss();
            ProgressHUD::showError(QStringLiteral("网络异常，请重新操作!"), 1.5);
        });
}

void ExchangeDetailList::onOrderReply(int row, const QJsonObject &tapped, bool cancel, const QString &msg) {
    const bool success = msg == QStringLiteral("success");
    // A failed cancel tells "error" apart from every other message; a failed receipt confirmation
    // shows nothing.
    if (cancel && !success) {
        Utils::showAlertView(msg == QStringLiteral("error") ? QStringLiteral("取消失败!")
                                                            : QStringLiteral("订单无法取消!"));
        return;
    }
    if (!success)
        return;
    if (cancel)
        Utils::showAlertView(QStringLiteral("取消成功!"));
    // The tapped row changes, and only while it still holds the record that was tapped: a reload or a new
    // date range since the tap shows the back end's own view of the order.
    if (row >= m_paging->count() || m_paging->records().at(row).toObject() != tapped)
        return;
    // A cancel moves the row to state 3 and a confirmed receipt to state 4; for example an
    // approved row with "state" "1" becomes "4" and loses its "wxState".
    m_paging->replaceRecord(row, afterOrderAction(tapped, cancel ? 3 : 4));
}
