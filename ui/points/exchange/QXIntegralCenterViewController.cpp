/*
 * Fills the scroll area it is given with the exchange header and the value rows, and answers the
 * header's buttons. A points record, fetched by getPersonIntegral or passed to setIntegralDic,
 * becomes the row list and the available-points label, and reloadData rebuilds the row widgets
 * from that list. Typing in the points field recomputes the money row from the record's exchange
 * rate. The exchange request checks the fields first and refetches the record after any reply,
 * while the notice and terms screens go onto the parent screen's navigation stack.
 */
#include "QXIntegralCenterViewController.h"

#include "ConvertNoticeViewController.h"
#include "QXIntegralCenterTableViewCell.h"

#include "app/AppDelegate.h"
#include "core/LegacyNumber.h"
#include "core/LogText.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewController.h"
#include "ui/points/lists/PointsAmount.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Reads a value stored in the user defaults; userId, username and shop_uuid feed the request
// fields below.
QString session(const char *key) {
    return UserDefaults::standard().stringForKey(QLatin1String(key));
}

// A reply that says it failed keeps the figures shown; one without "result" is the record itself.
bool isRefusal(const QJsonObject &reply) {
    const QJsonValue result = reply.value(QStringLiteral("result"));
    // Only a present result other than success refuses: {"result":"fail"} is refused, while a
    // reply with no result key, such as one carrying availableIntegral, is taken as the record.
    return !result.isUndefined() && result.toString() != QStringLiteral("success");
}
} // namespace

// The controller is a child of the parent screen and goes with it; the content widget starts
// unparented and passes to the scroll area through setWidget.
QXIntegralCenterViewController::QXIntegralCenterViewController(QScrollArea *tableView,
                                                               ViewController *parentScreen)
    : QObject(parentScreen)
    , m_tableView(tableView)
    , m_parentScreen(parentScreen)
    , m_content(new QWidget) {
    m_content->setObjectName(QStringLiteral("integralCenterTable"));
    m_content->setAutoFillBackground(true);
    QPalette background = m_content->palette();
    background.setColor(QPalette::Window, QColor(231, 231, 231));
    m_content->setPalette(background);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_header = new QXIntegralCenterTableViewHeader(m_content);
    m_header->setDelegate(this);
    m_layout->addWidget(m_header);
    // The layout stays header first and stretch last, with the rows inserted between them, which
    // is why reloadData inserts at 1 + index.
    m_layout->addStretch(1);
    tableView->setWidgetResizable(true);
    tableView->setWidget(m_content);

    // textEdited fires only for user edits, so a setText on the points field does not recompute
    // the money row.
    connect(m_header->textFieldIntegral(), &QLineEdit::textEdited, this,
            &QXIntegralCenterViewController::textFieldDidChanged);
}

QXIntegralCenterViewController::~QXIntegralCenterViewController() = default;

QString QXIntegralCenterViewController::record(const char *key) const {
    return JsonText::text(m_integralDic.value(QLatin1String(key)));
}

void QXIntegralCenterViewController::setIntegralDic(const QJsonObject &record) {
    m_integralDic = record;
    // The first row has an empty key, which valueOf reads as the computed exchange money; the
    // other five show fields of the record.
    m_dataSource = {
        QXIntegralCenterModel::initWithTitle(QStringLiteral("兑换金额（元）："), {}),
        QXIntegralCenterModel::initWithTitle(QStringLiteral("当日累计兑换积分："),
                                             QStringLiteral("cashCountIntegral")),
        QXIntegralCenterModel::initWithTitle(QStringLiteral("当日累计兑换金额（元）："),
                                             QStringLiteral("cashCountMoney")),
        QXIntegralCenterModel::initWithTitle(QStringLiteral("今日积分："), QStringLiteral("todayIntegral")),
        QXIntegralCenterModel::initWithTitle(QStringLiteral("累计积分："), QStringLiteral("allIntegral")),
        QXIntegralCenterModel::initWithTitle(QStringLiteral("累计兑换积分："),
                                             QStringLiteral("convertAllIntegral")),
    };
    reloadData();
    m_header->labelIntegral()->setText(this->record("availableIntegral"));
}

QString QXIntegralCenterViewController::valueOf(const QXIntegralCenterModel &row) const {
    // The money row shows two decimals: an m_exchangeMoney of 12.5 reads "12.50".
    if (row.keyOfIntegralDic.isEmpty())
        return QString::asprintf("%.2f", m_exchangeMoney);
    return JsonText::text(m_integralDic.value(row.keyOfIntegralDic));
}

QStringList QXIntegralCenterViewController::rowValues() const {
    QStringList values;
    for (const QXIntegralCenterModel &row : m_dataSource)
        values << valueOf(row);
    return values;
}

void QXIntegralCenterViewController::reloadData() {
    // Old cells leave the layout at once but are deleted later, so any event in flight for them
    // can finish first.
    for (QWidget *cell : std::as_const(m_cells)) {
        m_layout->removeWidget(cell);
        cell->deleteLater();
    }
    m_cells.clear();
    // Each rebuild makes fresh cells for every row, so a new money value replaces all cells, not
    // just the first.
    for (int index = 0; index < m_dataSource.size(); ++index) {
        auto *cell = new QXIntegralCenterTableViewCell(m_dataSource.at(index).title,
                                                       valueOf(m_dataSource.at(index)), m_content);
        m_layout->insertWidget(1 + index, cell);
        m_cells.append(cell);
    }
}

void QXIntegralCenterViewController::textFieldDidChanged() {
    // With a cashExchangeRate of "0.01" and 500 typed, the money row becomes 5.00 after the
    // rebuild.
    m_exchangeMoney = LegacyNumber::doubleValue(record("cashExchangeRate")) *
                      LegacyNumber::doubleValue(m_header->textFieldIntegral()->text());
    reloadData();
}

void QXIntegralCenterViewController::headerViewOnGetVerifyCodeClicked(
    QXIntegralCenterTableViewHeader *header) {
    header->textFieldVerifyCode()->setFocus();
    if (!AppDelegate::sharedEngine())
        return;
    // A reply of any content is ignored; only a network failure shows a notice, for 1.5 seconds.
    AppDelegate::sharedEngine()->postEncrypted(
        QStringLiteral("/mt/integerSms"), QJsonObject{{QStringLiteral("mobile"), session("username")}},
        BaseEngine::SignVariant::LoginSuccess, this, [](const QJsonValue &) {},
        [](const NetworkError &) { ProgressHUD::showError(QStringLiteral("网络不稳定，请重新获取!"), 1.5); });
}

// Checks run in order (empty points, empty code, then the points format), and each failure alerts
// and returns before anything is sent.
void QXIntegralCenterViewController::headerViewOnExchangeClicked(QXIntegralCenterTableViewHeader *header) {
    const QString points = header->textFieldIntegral()->text();
    const QString code = header->textFieldVerifyCode()->text();
    if (points.isEmpty()) {
        Utils::showAlertView(QStringLiteral("请输入积分兑换数"));
        return;
    }
    if (code.isEmpty()) {
        Utils::showAlertView(QStringLiteral("请输入动态验证码"));
        return;
    }
    // A pasted text passes the keystroke filter on its first character alone.
    if (!PointsAmount::isWellFormed(points)) {
        Utils::showAlertView(QStringLiteral("兑换积分须大于零!"));
        return;
    }
    if (!AppDelegate::sharedEngine())
        return;
    // The progress notice opens only after every check, so the early returns leave none behind.
    ProgressHUD::show(QStringLiteral("正在加载..."));
    const QJsonObject fields{
        {QStringLiteral("userId"), session("userId")},    {QStringLiteral("integral"), points},
        {QStringLiteral("logType"), QStringLiteral("0")}, {QStringLiteral("shopCode"), session("shop_uuid")},
        {QStringLiteral("mobile"), session("username")},  {QStringLiteral("validCode"), code},
    };
    QPushButton *exchange = header->buttonExchange();
    // The button stays busy until a callback clears it; both the reply path and the failure path
    // do so.
    FormRows::setBusy(exchange, true);
    AppDelegate::sharedEngine()->postEncrypted(
        QStringLiteral("/mt/integralChange"), fields, BaseEngine::SignVariant::LoginSuccess,
        BaseEngine::Effect::Changes, this,
        [this, exchange](const QJsonValue &value) {
            FormRows::setBusy(exchange, false);
            ProgressHUD::dismiss();
            const QJsonObject reply = value.toObject();
            // Only a result of exactly success counts; any other reply shows its msg text as the
            // alert.
            if (reply.value(QStringLiteral("result")).toString() == QStringLiteral("success"))
                (new AlertView(QStringLiteral("提示"), QStringLiteral("兑换成功!"), QStringLiteral("确定")))
                    ->show();
            else
                Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
            // The record is refetched after every reply, accepted or not, so the figures follow
            // the server; a network failure does not refetch.
            getPersonIntegral();
        },
        [exchange](const NetworkError &) {
            FormRows::setBusy(exchange, false);
            ProgressHUD::showError(QStringLiteral("网络异常，请重新操作!"), 1.5);
        });
}

// Fetches the user's points record and, unless it is refused, installs it and stores the available
// points; a network failure is silent and leaves the panel as it was.
void QXIntegralCenterViewController::getPersonIntegral() {
    if (!AppDelegate::sharedEngine())
        return;
    AppDelegate::sharedEngine()->postEncrypted(
        QStringLiteral("/mt/person/getIntegralIOS"),
        QJsonObject{{QStringLiteral("userId"), session("userId")}}, BaseEngine::SignVariant::LoginSuccess,
        this,
        [this](const QJsonValue &value) {
            qInfo().noquote()
                << QStringLiteral("个人积分信息=%1").arg(LogText::outside(JsonText::compact(value)));
            const QJsonObject reply = value.toObject();
            if (isRefusal(reply))
                return;
            setIntegralDic(reply);
            // The available points are also saved under the key banlance, read from the record
            // just installed.
            UserDefaults::standard().setValue(QStringLiteral("banlance"), record("availableIntegral"));
        },
        [](const NetworkError &) {});
}

void QXIntegralCenterViewController::headerViewOnIntegralInfoIconClicked(QXIntegralCenterTableViewHeader *) {
    if (!m_parentScreen || !m_parentScreen->navigationController())
        return;
    auto *notice = new ConvertNoticeViewController;
    // The notice screen gets the rate and limits as text copied from the current record, so it
    // shows whatever was last loaded.
    notice->convertRate = record("cashExchangeRate");
    notice->minOfConvert = record("smallIntegral");
    notice->dayOfMinConvert = record("singleIntegral");
    notice->dayOfMaxConvert = record("dayExchangeMoney");
    notice->monthMaxMoney = record("monthMoney");
    m_parentScreen->navigationController()->pushViewController(notice, true);
}

void QXIntegralCenterViewController::headerViewOnProtocalClicked(QXIntegralCenterTableViewHeader *) {
    if (!m_parentScreen || !m_parentScreen->navigationController())
        return;
    if (ViewController *terms = Storyboard::main().instantiate(QStringLiteral("UserClauseViewController")))
        m_parentScreen->navigationController()->pushViewController(terms, true);
}
