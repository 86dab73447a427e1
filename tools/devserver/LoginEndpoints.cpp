/*
 * Installs the login and the version check, both guarded with the before-login signing variant and
 * both answering unsound requests with "error". Login finds the demo account by the phone number
 * sent as "userName", compares the password text as it stands, and returns the account's session
 * fields at the top level of the success reply. DemoData is taken const, so neither handler
 * changes any demo state.
 */
#include "LoginEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"

#include "tests/support/backend/FakeBackend.h"

#include <QJsonValue>

using namespace EndpointHelpers;

namespace {

// Empty text becomes JSON null; any other text is sent as a string.
QJsonValue textOrNull(const QString &text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The top-level keys the client keeps as its session.
QJsonObject loginReply(const DemoAccount &account) {
    // "msg" is "5" for an account whose details are incomplete and empty otherwise; success()
    // keeps it, since it only adds a missing msg. The store coordinates go out as JSON numbers,
    // not the six-decimal text of "/mt/getLonAndLan".
    return QJsonObject{
        {QStringLiteral("msg"), account.detailsComplete ? QString() : QStringLiteral("5")},
        {QStringLiteral("userId"), account.userId},
        {QStringLiteral("user_name"), account.phone},
        {QStringLiteral("userType"), account.userType},
        {QStringLiteral("type"), account.type},
        {QStringLiteral("terminalCode"), account.terminalCode},
        {QStringLiteral("unique_id"), account.uniqueId},
        {QStringLiteral("shop_uuid"), account.shopUuid},
        {QStringLiteral("master_code"), textOrNull(account.masterCode)},
        {QStringLiteral("collect_code"), textOrNull(account.collectCode)},
        {QStringLiteral("collect_id"), textOrNull(account.collectId)},
        {QStringLiteral("province"), account.province},
        {QStringLiteral("city"), account.city},
        {QStringLiteral("county"), account.county},
        {QStringLiteral("storeLatitude"), account.storeLatitude},
        {QStringLiteral("storeLongitude"), account.storeLongitude},
    };
}

} // namespace

void installLoginEndpoints(FakeBackend &backend, const DemoData &data) {
    backend.setHandler(QStringLiteral("/mt/mobileLogin"),
                       signedEndpoint(beforeLogin(), [&data](const RecordedRequest &request) {
                           // An unknown phone fails before the password is looked at, with its own
                           // message.
                           const DemoAccount *account =
                               data.findByPhone(text(request, QStringLiteral("userName")));
                           if (!account)
                               return fail(QStringLiteral("该用户不存在!"));
                           if (account->password != text(request, QStringLiteral("passWord")))
                               return fail(QStringLiteral("用户名或密码错误!"));
                           return success(loginReply(*account));
                       }));

    backend.setHandler(
        QStringLiteral("/mt/updateBySet"),
        // "param" from the person settings screen, "parm" from the others.
        signedEndpoint(
            beforeLogin({QStringLiteral("parm"), QStringLiteral("param")}), [&data](const RecordedRequest &) {
                // An update is offered only above version 31 and with a URL: offeredVersion 32
                // with an empty updateUrl gives flag "n", yet "version" still says "32".
                const bool offers = data.offeredVersion > 31 && !data.updateUrl.isEmpty();
                return success(
                    QJsonObject{{QStringLiteral("flag"), offers ? QStringLiteral("y") : QStringLiteral("n")},
                                {QStringLiteral("version"), QString::number(data.offeredVersion)},
                                {QStringLiteral("url"), data.updateUrl}});
            }));
}
