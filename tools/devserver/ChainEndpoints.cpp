/*
 * Installs four chain-store points endpoints on the fake back end: a store's balances, a store's
 * collection of points to its headquarters, a headquarters' list of stores and a list of past
 * collections. The two lists are paged through requestedObjPage. Type "2" accounts are
 * headquarters and type "3" accounts their stores, linked when a store's masterCode equals the
 * headquarters' terminalCode. Base points live in data.balances, and DP balances and running
 * totals live in PointsDemoData ledgers. A collection moves both kinds of points from store to
 * headquarters and records a Collection. Sixteen sample collections per headquarters are added
 * once, on the first collect or list request.
 */
#include "ChainEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"
#include "PointsDemoData.h"

#include "core/Clock.h"
#include "core/LegacyNumber.h"
#include "tests/support/backend/FakeBackend.h"

#include <memory>

using namespace EndpointHelpers;

namespace {

// Wraps the page chosen by the request's page number in "obj", with the total page count in
// "totalpage".
BackendReply requestedObjPage(const QJsonArray &records, const RecordedRequest &request) {
    return success(QJsonObject{{QStringLiteral("obj"), PointsDemoData::page(records, currentPage(request))},
                               {QStringLiteral("totalpage"), PointsDemoData::pageCount(records)}});
}

const DemoAccount *byUniqueId(const DemoData &data, const QString &uniqueId) {
    for (const DemoAccount &account : data.accounts()) {
        // An empty unique id matches nothing, not even accounts whose own unique id is empty.
        if (!uniqueId.isEmpty() && account.uniqueId == uniqueId)
            return &account;
    }
    return nullptr;
}

// The headquarters of a chain store: the kind-2 account whose terminal code is the store's master code.
const DemoAccount *headquartersOf(const DemoData &data, const DemoAccount &store) {
    for (const DemoAccount &account : data.accounts()) {
        if (account.type == QStringLiteral("2") && account.terminalCode == store.masterCode)
            return &account;
    }
    return nullptr;
}

// Lists only stores that have their own accounts; the generated chain stores from PointsDemoData
// are listed separately.
QList<const DemoAccount *> storesWithAccounts(const DemoData &data, const DemoAccount &headquarters) {
    QList<const DemoAccount *> stores;
    for (const DemoAccount &account : data.accounts()) {
        if (account.type == QStringLiteral("3") && account.masterCode == headquarters.terminalCode)
            stores.append(&account);
    }
    return stores;
}

void seedCollections(DemoData &data, PointsDemoData &points) {
    // The flag makes seeding happen once per PointsDemoData, whichever endpoint asks first.
    if (points.collectionsSeeded)
        return;
    points.collectionsSeeded = true;
    const QDateTime now = Clock::now();
    for (const DemoAccount &headquarters : data.accounts()) {
        if (headquarters.type != QStringLiteral("2"))
            continue;
        const QList<ChainStore> &others = points.chainStores(headquarters.uniqueId, headquarters.name);
        const QList<const DemoAccount *> stores = storesWithAccounts(data, headquarters);
        // Sixteen rows per headquarters. Every third row (0, 3, 6 and so on) belongs to its first
        // store account when it has one, and the rest go to generated stores taken in turn.
        for (int index = 0; index < 16; ++index) {
            Collection collection;
            const DemoAccount *store = index % 3 == 0 && !stores.isEmpty() ? stores.first() : nullptr;
            collection.store = store ? store->name : others.at(index % others.size()).name;
            collection.storeUniqueId = store ? store->uniqueId : QString();
            collection.headquarters = headquarters.name;
            collection.headquartersUniqueId = headquarters.uniqueId;
            // Worked through: index 0 gives 0 points and 10 DP; index 5 gives 20 × 6 = 120 points
            // and 0 DP; index 7 gives 20 points and 20 DP.
            collection.points = index % 4 == 0 ? 0 : 20 * (index % 7 + 1);
            // One of the two may be nothing, never both (no collection moves nothing).
            collection.pointsDp = index % 5 == 0 && collection.points > 0 ? 0 : 10 * (index % 6 + 1);
            collection.operatorName =
                store ? store->name.right(3) + QStringLiteral("店长") : QStringLiteral("李明");
            // Each row is 41 hours older than the one before and starts ten minutes before now, so
            // index 2 lies 82 hours and 10 minutes back and the sixteen rows span about 26 days.
            collection.time = now.addSecs(-qint64(index) * 41 * 3600 - 600);
            points.collections.append(collection);
        }
    }
}

BackendReply storeBalances(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    const DemoAccount *account =
        data.findById(LegacyNumber::longLongValue(text(request, QStringLiteral("userid"))));
    if (!account)
        return fail(QStringLiteral("用户不存在"));
    // An account with no entry in data.balances shows 0 base points.
    return success(
        QJsonObject{{QStringLiteral("baseIntegral"), figure(data.balances.value(account->userId))},
                    {QStringLiteral("baseDpIntegral"), figure(points.ledger(account->userId).dpBalance)}});
}

// Moves the amounts from the store's balances to its headquarters'.
BackendReply collect(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    const DemoAccount *store =
        data.findById(LegacyNumber::longLongValue(text(request, QStringLiteral("userid"))));
    // Only a type "3" store whose headquarters is found through its masterCode may collect.
    if (!store || store->type != QStringLiteral("3"))
        return fail(QStringLiteral("只有连锁门店可以归集积分"));
    const DemoAccount *headquarters = headquartersOf(data, *store);
    if (!headquarters)
        return fail(QStringLiteral("未找到连锁总部"));
    bool numbers[2] = {false, false};
    const double amount = text(request, QStringLiteral("jifen")).toDouble(&numbers[0]);
    const double amountDp = text(request, QStringLiteral("dpjifen")).toDouble(&numbers[1]);
    // Both amounts must parse, neither may be negative, and together they must exceed zero: "50"
    // and "0" pass, while "0" and "0" or a missing field fail.
    if (!numbers[0] || !numbers[1] || amount < 0 || amountDp < 0 || amount + amountDp <= 0)
        return fail(QStringLiteral("归集积分格式错误"));
    double &base = data.balances[store->userId];
    PointsLedger &storeLedger = points.ledger(store->userId);
    // The 1e-9 margin lets an amount equal to the balance pass even when the stored balance
    // carries rounding from earlier sums.
    if (amount > base + 1e-9 || amountDp > storeLedger.dpBalance + 1e-9)
        return fail(QStringLiteral("积分不足"));
    // The sample rows are added first if not yet present; the new record is then prepended ahead
    // of them.
    seedCollections(data, points);
    // Base points move between data.balances entries and DP points between ledgers, and both sides
    // add the amounts to their collected totals.
    base -= amount;
    storeLedger.dpBalance -= amountDp;
    storeLedger.collected += amount;
    storeLedger.collectedDp += amountDp;
    data.balances[headquarters->userId] += amount;
    PointsLedger &headquartersLedger = points.ledger(headquarters->userId);
    headquartersLedger.dpBalance += amountDp;
    headquartersLedger.collected += amount;
    headquartersLedger.collectedDp += amountDp;
    Collection collection;
    collection.store = store->name;
    collection.storeUniqueId = store->uniqueId;
    collection.headquarters = headquarters->name;
    collection.headquartersUniqueId = headquarters->uniqueId;
    collection.points = amount;
    collection.pointsDp = amountDp;
    collection.operatorName = store->name.right(3) + QStringLiteral("店长");
    collection.time = Clock::now();
    points.collections.prepend(collection);
    return success();
}

BackendReply storeList(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    // shopCode carries the headquarters' unique id here, not a terminal code.
    const DemoAccount *headquarters = byUniqueId(data, text(request, QStringLiteral("shopCode")));
    if (!headquarters || headquarters->type != QStringLiteral("2"))
        return fail(QStringLiteral("不是连锁总部"));
    const QString name = text(request, QStringLiteral("shopName"));
    QJsonArray rows;
    for (const DemoAccount *store : storesWithAccounts(data, *headquarters)) {
        const PointsLedger &ledger = points.ledger(store->userId);
        // An empty shopName is contained in every name, so it lists all stores.
        if (!store->name.contains(name))
            continue;
        // Stores with accounts show live balances and leave the frozen amounts as empty text and
        // null; generated stores carry every figure.
        rows.append(QJsonObject{{QStringLiteral("shopName"), store->name},
                                {QStringLiteral("baseIntegral"), figure(data.balances.value(store->userId))},
                                {QStringLiteral("baseDpIntegral"), figure(ledger.dpBalance)},
                                {QStringLiteral("todayIntegral"), figure(ledger.today)},
                                {QStringLiteral("todayDpIntegral"), figure(ledger.todayDp)},
                                {QStringLiteral("freezeIntegral"), QString()},
                                {QStringLiteral("freezeDpIntegral"), QJsonValue::Null},
                                {QStringLiteral("allIntegral"), figure(ledger.all)},
                                {QStringLiteral("allDpIntegral"), figure(ledger.allDp)}});
    }
    for (const ChainStore &store : points.chainStores(headquarters->uniqueId, headquarters->name)) {
        if (!store.name.contains(name))
            continue;
        rows.append(QJsonObject{{QStringLiteral("shopName"), store.name},
                                {QStringLiteral("baseIntegral"), figure(store.base)},
                                {QStringLiteral("baseDpIntegral"), figure(store.baseDp)},
                                {QStringLiteral("todayIntegral"), figure(store.today)},
                                {QStringLiteral("todayDpIntegral"), figure(store.todayDp)},
                                {QStringLiteral("freezeIntegral"), figure(store.freeze)},
                                {QStringLiteral("freezeDpIntegral"), figure(store.freezeDp)},
                                {QStringLiteral("allIntegral"), figure(store.all)},
                                {QStringLiteral("allDpIntegral"), figure(store.allDp)}});
    }
    return requestedObjPage(rows, request);
}

BackendReply collectionList(DemoData &data, PointsDemoData &points, const RecordedRequest &request) {
    seedCollections(data, points);
    const QString masterCode = text(request, QStringLiteral("masterCode"));
    const QString shopCode = text(request, QStringLiteral("shopCode"));
    // With masterCode set, the list is the headquarters' view of all its stores' collections;
    // without it, shopCode picks one store's own collections. The chosen code must name an
    // account, so both empty fails.
    if (!byUniqueId(data, masterCode.isEmpty() ? shopCode : masterCode))
        return fail(QStringLiteral("用户不存在"));
    const QString name = text(request, QStringLiteral("shopName"));
    // Dates are read as yyyy-MM-dd; a missing or malformed date leaves that end of the range open.
    const QDate begin =
        QDate::fromString(text(request, QStringLiteral("begintime")), QStringLiteral("yyyy-MM-dd"));
    const QDate end =
        QDate::fromString(text(request, QStringLiteral("endtime")), QStringLiteral("yyyy-MM-dd"));
    QJsonArray rows;
    for (const Collection &collection : std::as_const(points.collections)) {
        const bool mine = masterCode.isEmpty() ? collection.storeUniqueId == shopCode
                                               : collection.headquartersUniqueId == masterCode;
        // Compared by local calendar day, so a range from 2025-01-01 to 2025-01-01 keeps
        // everything on that day.
        const QDate day = collection.time.toLocalTime().date();
        if (!mine || !collection.store.contains(name) || (begin.isValid() && day < begin) ||
            (end.isValid() && day > end))
            continue;
        rows.append(collection.record());
    }
    return requestedObjPage(rows, request);
}

} // namespace

void installChainEndpoints(FakeBackend &backend, DemoData &data,
                           const std::shared_ptr<PointsDemoData> &points) {
    // Adapts a plain handler taking data, points and the request to a signed endpoint after login.
    // data is held by reference and must outlive the backend's handlers, while each handler keeps
    // a share of points alive.
    const auto serve = [&backend, &data, points](const char *path, auto handler) {
        backend.setHandler(
            QLatin1String(path),
            signedEndpointFailing(afterLogin(), [&data, points, handler](const RecordedRequest &request) {
                return handler(data, *points, request);
            }));
    };
    serve("/mt/api/getShopIntegral", storeBalances);
    serve("/mt/api/insert", collect);
    serve("/mt/api/getShopListPage", storeList);
    serve("/mt/api/getListPage", collectionList);
}
