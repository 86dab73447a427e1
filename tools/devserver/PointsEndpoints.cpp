/*
 * Registers the points centre's signed after-login handlers on the fake back end, and returns the
 * PointsDemoData they all share. The chain endpoints get the same object directly, and the caller
 * gets it back. Most handlers look the user up from the request's "userId". They then read or
 * change two stores together: the available balance in DemoData::balances and the account's ledger
 * in PointsDemoData. An exchange needs an earlier code from "/mt/integerSms" for the same mobile.
 * It moves points from the balance into a new exchange log under review, which
 * "/mt/api/cancelConvert" can undo and "/mt/api/confirmReceipt" can complete once the log is
 * approved.
 */
#include "PointsEndpoints.h"

#include "ChainEndpoints.h"
#include "DemoData.h"
#include "EndpointHelpers.h"
#include "PointsDemoData.h"

#include "core/Clock.h"
#include "core/LegacyNumber.h"
#include "tests/support/backend/FakeBackend.h"

#include <QDebug>
#include <QRandomGenerator>

#include <memory>

using namespace EndpointHelpers;

namespace {

// "obj" and "totalpage", as the rules and chain lists read them.
BackendReply objPage(const QJsonArray &records, int page) {
    // Always ten records a page, and the page count uses the same size.
    return success(QJsonObject{{QStringLiteral("obj"), PointsDemoData::page(records, page)},
                               {QStringLiteral("totalpage"), PointsDemoData::pageCount(records)}});
}

BackendReply rules(const DemoData &data, const PointsDemoData &points, const RecordedRequest &request) {
    // The user must exist even though the rules do not depend on it.
    if (!requestUser(data, request, QStringLiteral("userId")))
        return fail(QStringLiteral("用户不存在"));
    QString field;
    // The three search fields are checked in this order and the last one present wins; with none
    // present, the whole catalogue is paged.
    for (const char *key : {"productsName", "productsEnterprise", "spec"}) {
        if (request.fields.contains(QLatin1String(key)))
            field = QLatin1String(key);
    }
    const QJsonArray found = points.rulesMatching(field, text(request, field));
    return objPage(found, currentPage(request));
}

// "dataList" and "totalPage", as the exchange and points details read them.
BackendReply dataListPage(const QJsonArray &records, const RecordedRequest &request) {
    // The page size comes from "showCount", with any value below 1 becoming 1, so pageCount never
    // divides by zero.
    const int pageSize = std::max(1, LegacyNumber::intValue(text(request, QStringLiteral("showCount"))));
    QJsonObject payload{
        {QStringLiteral("dataList"), PointsDemoData::page(records, currentPage(request), pageSize)},
        {QStringLiteral("totalPage"), PointsDemoData::pageCount(records, pageSize)}};
    return success(payload);
}

BackendReply terminalBalances(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
    if (!account)
        return fail(QStringLiteral("用户不存在"));
    // Fetching the ledger seeds it on first use, so a first call shows seeded figures.
    const PointsLedger &ledger = points.ledger(account->userId);
    // baseIntegral is the available balance from DemoData and the rest are ledger figures; the Dp
    // ones are the single-product side.
    return success(QJsonObject{
        {QStringLiteral("baseIntegral"), figure(data.balances.value(account->userId))},
        {QStringLiteral("todayIntegral"), figure(ledger.today)},
        {QStringLiteral("allIntegral"), figure(ledger.all)},
        {QStringLiteral("convertAllIntegral"), figure(ledger.converted)},
        {QStringLiteral("collectAllIntegral"), figure(ledger.collected)},
        {QStringLiteral("baseDpIntegral"), figure(ledger.dpBalance)},
        {QStringLiteral("todayDpIntegral"), figure(ledger.todayDp)},
        {QStringLiteral("allDpIntegral"), figure(ledger.allDp)},
        {QStringLiteral("dpconvertAllIntegral"), figure(ledger.convertedDp)},
        {QStringLiteral("dpcollectAllIntegral"), figure(ledger.collectedDp)},
    });
}

BackendReply personRecord(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
    if (!account)
        return fail(QStringLiteral("用户不存在"));
    const PointsLedger &ledger = points.ledger(account->userId);
    // cashCountMoney is today's exchanged points at the rate, so 500 points give 5.
    return success(QJsonObject{
        {QStringLiteral("availableIntegral"), figure(data.balances.value(account->userId))},
        {QStringLiteral("cashCountIntegral"), figure(ledger.cashCountIntegral)},
        {QStringLiteral("cashCountMoney"), figure(ledger.cashCountIntegral * PointsDemoData::ExchangeRate)},
        {QStringLiteral("todayIntegral"), figure(ledger.today)},
        {QStringLiteral("allIntegral"), figure(ledger.all)},
        {QStringLiteral("convertAllIntegral"), figure(ledger.converted)},
        {QStringLiteral("cashExchangeRate"), QString::number(PointsDemoData::ExchangeRate)},
        {QStringLiteral("smallIntegral"), QString::number(PointsDemoData::SmallestExchange)},
        {QStringLiteral("singleIntegral"), QStringLiteral("5000")},
        {QStringLiteral("dayExchangeMoney"), QStringLiteral("10000")},
        {QStringLiteral("monthMoney"), QStringLiteral("2000")},
    });
}

BackendReply sendSmsCode(PointsDemoData &points, const RecordedRequest &request) {
    const QString mobile = text(request, QStringLiteral("mobile"));
    if (mobile.isEmpty())
        return fail(QStringLiteral("手机号不能为空"));
    // bounded(900000) yields 0 to 899999, so the code is always six digits, from 100000 to 999999;
    // a new request replaces the mobile's earlier code.
    const QString code = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
    // These codes are kept apart from DemoData's smsCodes, so this code does not serve the
    // forgotten-password reset.
    points.smsCodes.insert(mobile, code);
    // The development back end "sends" the code by printing it.
    qInfo().noquote() << QStringLiteral("SMS code for %1: %2").arg(mobile, code);
    return success();
}

BackendReply exchange(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
    if (!account)
        return fail(QStringLiteral("用户不存在"));
    // The code is looked up under the request's mobile, not under the account's phone.
    const QString mobile = text(request, QStringLiteral("mobile"));
    // A mobile with no code is refused even when validCode is empty too.
    if (points.smsCodes.value(mobile).isEmpty() ||
        points.smsCodes.value(mobile) != text(request, QStringLiteral("validCode")))
        return fail(QStringLiteral("动态验证码错误"));
    bool number = false;
    // Text that is not a number is refused, and so is zero or below, e.g. "abc" or "-5".
    const double amount = text(request, QStringLiteral("integral")).toDouble(&number);
    if (!number || amount <= 0)
        return fail(QStringLiteral("兑换积分格式错误"));
    if (amount < PointsDemoData::SmallestExchange)
        return fail(QStringLiteral("兑换积分不能小于%1").arg(PointsDemoData::SmallestExchange));
    // Taken by reference so the deduction lands in DemoData; a user with no balance entry has 0
    // and fails the next check.
    double &balance = data.balances[account->userId];
    if (amount > balance)
        return fail(QStringLiteral("可用积分不足"));
    // The code is spent only once every check has passed, so after a refused amount the user can
    // retry with the same code.
    points.smsCodes.remove(mobile);
    balance -= amount;
    // The ledger is fetched before the new id is taken, so a first-time ledger seeds its fourteen
    // logs with the earlier ids.
    PointsLedger &ledger = points.ledger(account->userId);
    // Exchanging 250 from a balance of 300 leaves 50 and adds 250 to both the converted points and
    // today's exchanged points.
    ledger.converted += amount;
    ledger.cashCountIntegral += amount;
    ExchangeLog log;
    log.id = points.nextExchangeId();
    log.time = Clock::now();
    log.points = amount;
    log.orderCode = QStringLiteral("DH%1%2")
                        .arg(log.time.toString(QStringLiteral("yyyyMMdd")))
                        .arg(log.id, 4, 10, QLatin1Char('0'));
    // The new log keeps the default state 0, under review, and goes first to keep the list newest
    // first.
    ledger.exchanges.prepend(log);
    return success();
}

QDateTime requestTime(const RecordedRequest &request, const QString &field) {
    // An absent or badly formatted time gives an invalid QDateTime, which exchangeDetails treats
    // as no bound.
    return QDateTime::fromString(text(request, field), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

BackendReply exchangeDetails(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
    if (!account)
        return fail(QStringLiteral("用户不存在"));
    const QDateTime start = requestTime(request, QStringLiteral("startTime"));
    const QDateTime end = requestTime(request, QStringLiteral("endTime"));
    QJsonArray records;
    for (const ExchangeLog &log : points.ledger(account->userId).exchanges) {
        // Both bounds are inclusive, and either may be missing.
        if ((start.isValid() && log.time < start) || (end.isValid() && log.time > end))
            continue;
        records.append(log.record(PointsDemoData::ExchangeRate));
    }
    return dataListPage(records, request);
}

BackendReply pointsDetails(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
    if (!account)
        return fail(QStringLiteral("用户不存在"));
    // Points logs are already text lines, so they are paged as strings.
    return dataListPage(QJsonArray::fromStringList(points.ledger(account->userId).pointsLogs), request);
}

// Cancels an exchange under review (the points come back) or confirms the receipt of an approved one.
BackendReply orderAction(DemoData &data, PointsDemoData &points, const RecordedRequest &request,
                         bool cancel) {
    const DemoAccount *account = requestUser(data, request, QStringLiteral("userId"));
    // An unknown user gets only msg "error", with no result field.
    if (!account)
        return BackendReply::json(QJsonObject{{QStringLiteral("msg"), QStringLiteral("error")}});
    const int id = LegacyNumber::intValue(text(request, QStringLiteral("logId")));
    for (ExchangeLog &log : points.ledger(account->userId).exchanges) {
        if (log.id != id)
            continue;
        // Cancelling needs state 0 and confirming needs state 1; any other state fails the same
        // way as an unknown id.
        if (log.state != (cancel ? 0 : 1))
            break;
        // Cancelling sets state 3 and returns the points to the balance, while confirming sets
        // state 4 and moves no points.
        log.state = cancel ? 3 : 4;
        if (cancel)
            data.balances[account->userId] += log.points;
        return BackendReply::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                                              {QStringLiteral("msg"), QStringLiteral("success")}});
    }
    return BackendReply::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("fail")},
                                          {QStringLiteral("msg"), QStringLiteral("fail")}});
}

} // namespace

std::shared_ptr<PointsDemoData> installPointsEndpoints(FakeBackend &backend, DemoData &data) {
    // Shared by every handler that captures it and by the caller that receives it.
    auto points = std::make_shared<PointsDemoData>();
    backend.setHandler(QStringLiteral("/mt/getMSCPLP"),
                       signedEndpointFailing(afterLogin(), [&data, points](const RecordedRequest &request) {
                           return rules(data, *points, request);
                       }));
    // Wraps a handler taking DemoData, PointsDemoData and the request into a signed after-login
    // endpoint. backend is used only while installing, and data is captured by reference, so it
    // must outlive the backend.
    const auto serve = [&backend, &data, points](const char *path, auto handler) {
        backend.setHandler(
            QLatin1String(path),
            signedEndpointFailing(afterLogin(), [&data, points, handler](const RecordedRequest &request) {
                return handler(data, *points, request);
            }));
    };
    // The chain endpoints get the same PointsDemoData, so chain stores and collections sit beside
    // these ledgers.
    installChainEndpoints(backend, data, points);
    serve("/mt/shop/getIntegralIOS", terminalBalances);
    serve("/mt/person/getIntegralIOS", personRecord);
    // The SMS handler ignores DemoData.
    serve("/mt/integerSms", [](DemoData &, PointsDemoData &points, const RecordedRequest &request) {
        return sendSmsCode(points, request);
    });
    serve("/mt/integralChange", exchange);
    // The person and shop paths share one handler for exchange details, and likewise for points
    // details below.
    serve("/mt/person/getExpenditureDetailsIOS", exchangeDetails);
    serve("/mt/shop/getExpenditureDetailsIOS", exchangeDetails);
    serve("/mt/api/sellerIOS", pointsDetails);
    serve("/mt/api/shopIOS", pointsDetails);
    serve("/mt/api/cancelConvert",
          [](DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
              return orderAction(data, points, request, true);
          });
    serve("/mt/api/confirmReceipt",
          [](DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
              return orderAction(data, points, request, false);
          });
    return points;
}
