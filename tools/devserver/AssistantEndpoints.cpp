/*
 * Installs four handlers on the fake back end for a shop assistant's own record. Each handler is
 * wrapped by signedEndpointFailing(afterLogin(), ...) and works on the shared DemoData. The record
 * is built from the assistant's account, the store account with the same terminal code, and region
 * ids looked up by name. A change of phone needs a six-digit code: "/mt/psCode" stores it in
 * data.smsCodes, and "/mt/updateSellerInfo" checks it and removes it. "/mt/exchangeShop" copies a
 * store's location and code fields onto the assistant. The handlers capture data by reference, so
 * it must outlive the backend's handlers.
 */
#include "AssistantEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"
#include "RegionNames.h"

#include "core/LegacyNumber.h"
#include "tests/support/backend/FakeBackend.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace EndpointHelpers;

namespace {

// Looks up the account named by the request field; only userType "1" accounts count, so any other
// id gives null and the handlers answer with a failure.
DemoAccount *assistant(DemoData &data, const RecordedRequest &request, const QString &field) {
    DemoAccount *account = data.findById(LegacyNumber::longLongValue(text(request, field)));
    return account && account->userType == QLatin1String("1") ? account : nullptr;
}

// Returns the userType "2" account with the same terminal code, or null when there is none; the
// record then carries an empty shop phone and shop name.
const DemoAccount *storeOf(const DemoData &data, const DemoAccount &assistant) {
    for (const DemoAccount &account : data.accounts()) {
        if (account.userType == QLatin1String("2") && account.terminalCode == assistant.terminalCode)
            return &account;
    }
    return nullptr;
}

// The record as "/mt/getSellerInfo" carries it, as JSON text in "result".
QJsonObject sellerRecord(const DemoData &data, const DemoAccount &account) {
    const DemoAccount *store = storeOf(data, account);
    // Each id narrows the next lookup: the city is found within the province id and the county
    // within the city id.
    const QString provinceId = RegionNames::id(QStringLiteral("sheng"), account.province);
    const QString cityId = RegionNames::id(QStringLiteral("shi"), account.city, provinceId);
    const QString countyId = RegionNames::id(QStringLiteral("qu"), account.county, cityId);
    // sellerCodeId is DY followed by the user id, so user 10001 gets DY10001.
    QJsonObject record{
        {QStringLiteral("id"), account.userId},
        {QStringLiteral("shopMobile"), store ? store->phone : QString()},
        {QStringLiteral("shopId"), account.terminalCode},
        {QStringLiteral("shopName"), store ? store->name : QString()},
        {QStringLiteral("sellerCodeId"), QStringLiteral("DY%1").arg(account.userId)},
        {QStringLiteral("provinceId"), provinceId},
        {QStringLiteral("cityId"), cityId},
        {QStringLiteral("countyId"), countyId},
        {QStringLiteral("mobile"), account.phone},
        {QStringLiteral("name"), account.name},
    };
    // identity is left out entirely instead of being sent empty.
    if (!account.identity.isEmpty())
        record.insert(QStringLiteral("identity"), account.identity);
    return record;
}

} // namespace

void installAssistantEndpoints(FakeBackend &backend, DemoData &data) {
    backend.setHandler(QStringLiteral("/mt/getSellerInfo"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           const DemoAccount *account = assistant(data, request, QStringLiteral("id"));
                           if (!account)
                               return fail(QStringLiteral("店员信息不存在"));
                           const QJsonObject record = sellerRecord(data, *account);
                           // The record goes out as compact JSON text in "result", with an empty
                           // "msg" beside it.
                           return BackendReply::json(QJsonObject{
                               {QStringLiteral("result"),
                                QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))},
                               {QStringLiteral("msg"), QString()}});
                       }));

    backend.setHandler(QStringLiteral("/mt/psCode"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           const QString phone = text(request, QStringLiteral("phone"));
                           if (!isPhone(phone))
                               return fail(QStringLiteral("手机号不正确"));
                           const DemoAccount *owner = data.findByPhone(phone);
                           // A number already in use is refused unless it is the caller's
                           // oldPhone, so a code can be asked for the current number or for an
                           // unused one.
                           if (owner && owner->phone != text(request, QStringLiteral("oldPhone")))
                               return fail(QStringLiteral("该手机号已注册"));
                           // A random number below 1000000 padded to six digits, so 4217 becomes
                           // 004217; a new request for the same phone replaces the earlier code.
                           const QString code = QStringLiteral("%1").arg(
                               QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
                           data.smsCodes.insert(phone, code);
                           // The development back end sends no SMS: the code is printed instead.
                           qInfo().noquote() << QStringLiteral("SMS code for %1: %2").arg(phone, code);
                           return success();
                       }));

    backend.setHandler(QStringLiteral("/mt/updateSellerInfo"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           DemoAccount *account = assistant(data, request, QStringLiteral("id"));
                           if (!account)
                               return fail(QStringLiteral("店员信息不存在"));
                           const QString phone = text(request, QStringLiteral("mobile"));
                           if (!isPhone(phone))
                               return fail(QStringLiteral("手机号不正确"));
                           const DemoAccount *owner = data.findByPhone(phone);
                           // The new number may already belong only to this assistant.
                           if (owner && owner->userId != account->userId)
                               return fail(QStringLiteral("该手机号已注册"));
                           const QString code = text(request, QStringLiteral("checkCode"));
                           // An empty code is refused first, because a phone with no stored code
                           // reads back as an empty string and would otherwise match.
                           if (code.isEmpty() || data.smsCodes.value(phone) != code)
                               return fail(QStringLiteral("验证码错误"));
                           const QString name = text(request, QStringLiteral("name"));
                           if (name.isEmpty())
                               return fail(QStringLiteral("姓名不能为空"));
                           // The code is removed only after every check has passed, so a failed
                           // name check leaves it usable for a retry.
                           data.smsCodes.remove(phone);
                           account->phone = phone;
                           account->name = name;
                           // identity is overwritten even when the request leaves it empty, which
                           // then drops it from the record.
                           account->identity = text(request, QStringLiteral("identity"));
                           return success();
                       }));

    backend.setHandler(QStringLiteral("/mt/exchangeShop"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           DemoAccount *account = assistant(data, request, QStringLiteral("userid"));
                           if (!account)
                               return fail(QStringLiteral("店员信息不存在"));
                           const DemoAccount *store =
                               data.findByPhone(text(request, QStringLiteral("changeMobile")));
                           // The changeMobile number must belong to a userType "2" store account,
                           // and a store with the assistant's current terminal code is refused.
                           if (!store || store->userType != QLatin1String("2"))
                               return fail(QStringLiteral("该手机号对应的药店/医疗机构不存在"));
                           if (store->terminalCode == account->terminalCode)
                               return fail(QStringLiteral("您已在该门店"));
                           // The assistant takes the store's type, codes, region, address,
                           // coordinates and franchisee from a copy of it; phone, name, identity
                           // and userType stay unchanged.
                           const DemoAccount target = *store;
                           account->type = target.type;
                           account->terminalCode = target.terminalCode;
                           account->shopUuid = target.shopUuid;
                           account->masterCode = target.masterCode;
                           account->collectCode = target.collectCode;
                           account->collectId = target.collectId;
                           account->province = target.province;
                           account->city = target.city;
                           account->county = target.county;
                           account->address = target.address;
                           account->storeLatitude = target.storeLatitude;
                           account->storeLongitude = target.storeLongitude;
                           account->franchiseeId = target.franchiseeId;
                           qInfo().noquote() << QStringLiteral("shop assistant %1 moved to %2")
                                                    .arg(account->userId)
                                                    .arg(target.terminalCode);
                           return success();
                       }));
}
