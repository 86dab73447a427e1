/*
 * Installs the home page's four checks on the fake back end, each wrapped by signedEndpointFailing
 * so unsound requests get "fail". Each handler finds the account by the id in the request and
 * reads or changes it in the shared DemoData, which the lambdas capture by reference and which
 * must therefore outlive the back end's handlers. "/mt/changeFranchisees" writes the account's
 * franchiseeId, which "/mt/api/franchisees", "/mt/existShopFranchisees" and "/mt/getShopInfo" then
 * see for the rest of the run.
 */
#include "HomeEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"

#include "core/LegacyNumber.h"
#include "tests/support/backend/FakeBackend.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace EndpointHelpers;

namespace {

// Any value that is not an array is read as an object, so a scalar gives "{}"; compact output
// keeps the text on one line for a string field.
QString compact(const QJsonValue &value) {
    return QString::fromUtf8(value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// The terminal's record as "/mt/getShopInfo" carries it: the licence number is the one the terminal's
// record holds (as typed at its registration or changed since), as "/mt/queryShopInfo" shows it.
QJsonObject shopRecord(DemoData &data, const DemoAccount &account) {
    // May be null for an unset or unknown franchiseeId; "realname" is then empty.
    const DemoFranchisee *franchisee = data.findFranchisee(account.franchiseeId);
    // "registZone" joins province, city and county with no separator, and "licence" comes from
    // DemoData::shopDetails rather than the account, so a licence change stored there shows here.
    return QJsonObject{
        {QStringLiteral("id"), account.userId},
        {QStringLiteral("uniqueId"), account.uniqueId},
        {QStringLiteral("shopType"), account.type},
        {QStringLiteral("shopName"), account.name},
        {QStringLiteral("entityMobile"), account.phone},
        {QStringLiteral("registZone"), account.province + account.city + account.county},
        {QStringLiteral("shopAddress"), account.address},
        {QStringLiteral("licence"), data.shopDetails(account).value(QStringLiteral("licence"))},
        {QStringLiteral("licenceImg"), account.licenceImg},
        {QStringLiteral("franchiseesId"), account.franchiseeId},
        {QStringLiteral("realname"), franchisee ? franchisee->realname : QString()},
    };
}

// Every franchisee is listed, including those whose acceptsTerminals is false; choosing one of
// them is refused later by "/mt/changeFranchisees". The id is sent as a JSON number through
// LegacyNumber::intValue.
QJsonArray franchiseeChoices(const DemoData &data) {
    QJsonArray list;
    for (const DemoFranchisee &franchisee : data.franchisees())
        list.append(QJsonObject{{QStringLiteral("id"), LegacyNumber::intValue(franchisee.id)},
                                {QStringLiteral("realname"), franchisee.realname}});
    return list;
}

} // namespace

void installHomeEndpoints(FakeBackend &backend, DemoData &data) {
    // A shop assistant may scan once the store's distributor is known; "msg" explains why not.
    backend.setHandler(
        QStringLiteral("/mt/api/franchisees"),
        signedEndpointFailing(afterLogin({QStringLiteral("parma")}), [&data](const RecordedRequest &request) {
            const DemoAccount *account = requestUser(data, request, QStringLiteral("userid"));
            if (!account)
                return fail(QStringLiteral("用户不存在"));
            // With no franchisee the reply is still "success"; only its "msg" differs from the
            // plain success below, so the two cases differ by msg alone.
            if (account->franchiseeId.isEmpty())
                return success(QJsonObject{
                    {QStringLiteral("msg"),
                     QStringLiteral("您所在门店尚未选择专营商,请联系门店负责人选择专营商后再扫码")}});
            return success();
        }));

    // The record itself, as JSON text, stands in "result".
    backend.setHandler(QStringLiteral("/mt/getShopInfo"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           // Only userType "2" is a terminal; any other type gets the same fail
                           // message as an unknown id.
                           const DemoAccount *account = requestUser(data, request, QStringLiteral("id"));
                           if (!account || account->userType != QLatin1String("2"))
                               return fail(QStringLiteral("终端信息不存在"));
                           // Built without success(): "result" holds the record text instead of
                           // "success", and "msg" is set empty by hand.
                           return BackendReply::json(
                               QJsonObject{{QStringLiteral("result"), compact(shopRecord(data, *account))},
                                           {QStringLiteral("msg"), QString()}});
                       }));

    // "error" with the list to choose from (as JSON text) when the terminal has no franchisee.
    backend.setHandler(QStringLiteral("/mt/existShopFranchisees"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           const DemoAccount *account = requestUser(data, request, QStringLiteral("userid"));
                           if (!account)
                               return fail(QStringLiteral("用户不存在"));
                           // A terminal that already has a franchisee needs no choice.
                           if (!account->franchiseeId.isEmpty())
                               return success();
                           // The choices go out as compact JSON text in the "msg" of an "error"
                           // reply.
                           return error(compact(franchiseeChoices(data)));
                       }));

    backend.setHandler(
        QStringLiteral("/mt/changeFranchisees"),
        signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
            DemoAccount *account = requestUser(data, request, QStringLiteral("userid"));
            if (!account)
                return fail(QStringLiteral("用户不存在"));
            // Looked up by the text of "franchiseesId", so a numeric 3 and a string "3" find the
            // same franchisee.
            const DemoFranchisee *franchisee =
                data.findFranchisee(text(request, QStringLiteral("franchiseesId")));
            if (!franchisee)
                return fail(QStringLiteral("专营商不存在,请重新选择"));
            // Checked after existence, so a paused franchisee gets its own message rather than the
            // not-found one.
            if (!franchisee->acceptsTerminals)
                return fail(QStringLiteral("该专营商暂停合作,请选择其他专营商"));
            // Changes the shared account in place; nothing restores it until the server restarts.
            account->franchiseeId = franchisee->id;
            return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("专营商更改成功")}});
        }));
}
