/*
 * Installs the registration handlers: SMS codes, one terminal handler per TerminalPaths entry, the
 * shop assistant sign-up and two area queries used while registering. Every new account first
 * passes refusalOfNewAccount, which changes nothing, and the SMS code is removed from
 * data.smsCodes only after the account is added, so a refused request can be retried with the same
 * code. Terminals store the region names resolved through RegionNames, not the ids sent, and get
 * terminal, unique and shop ids derived from the user id that addAccount gives them. A shop
 * assistant starts as a copy of its store's account.
 */
#include "RegistrationEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"
#include "RegionNames.h"

#include "tests/support/backend/FakeBackend.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace EndpointHelpers;

namespace {

// The franchisees serving a district: by its city, for a few real areas; none elsewhere.
QStringList franchiseeIdsFor(const QString &countyId) {
    // The first four characters of the county id select the list; e.g. county 330106 gives "3301"
    // and three franchisee ids. Ids that DemoData does not know are dropped by the caller.
    const QString city = countyId.left(4);
    if (city == QLatin1String("3301"))
        return {QStringLiteral("3301"), QStringLiteral("3302"), QStringLiteral("3303")};
    if (city == QLatin1String("3302"))
        return {QStringLiteral("3304")};
    if (city == QLatin1String("3306"))
        return {QStringLiteral("3305")};
    return {};
}

// One row per terminal registration path. When master is non-empty, the request's masterCode must
// be the phone of a terminal of that kind, or masterMissing becomes the refusal.
struct TerminalPath {
    const char *path;
    const char *type;   // the terminal kind the back end assigns
    const char *master; // the kind the superior phone must name; empty: no superior
    const char *masterMissing;
};

// Kinds "3" and "5" need superiors of kinds "2" and "4", the same pairs the profile query uses to
// find a superior.
const TerminalPath TerminalPaths[] = {
    {"/mt/chainStoreInsert", "2", "", ""},
    {"/mt/chainDoorStoreInsert", "3", "2", "所属连锁总部不存在"},
    {"/mt/monomerStoreInsert", "1", "", ""},
    {"/mt/townshipInsert", "4", "", ""},
    {"/mt/villageClinicInsert", "5", "4", "所属乡镇卫生院不存在"},
    {"/mt/otherStoreInsert", "9", "", ""},
};

// The checks every registration makes of the new phone, its code and password; empty when they pass.
QString refusalOfNewAccount(const DemoData &data, const QString &phone, const QString &code,
                            const QString &password) {
    // The checks run in this order and the first failure is reported; e.g. a phone that is already
    // registered, sent with a wrong code, gets the already-registered message.
    if (!isPhone(phone))
        return QStringLiteral("手机号不正确");
    if (data.findByPhone(phone))
        return QStringLiteral("该手机号已注册");
    if (code.isEmpty() || data.smsCodes.value(phone) != code)
        return QStringLiteral("验证码错误");
    // Only the length is checked: eight characters or more pass.
    if (password.size() < 8)
        return QStringLiteral("密码格式不正确");
    return {};
}

// Joins the prefix, the county id and the serial modulo 1000, zero-padded to three digits; e.g.
// "ZC", county 330106 and serial 1042 give ZC330106042. Serials in one county that differ by a
// multiple of 1000 produce the same code.
QString newCode(const char *prefix, const QString &countyId, qint64 serial) {
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(prefix), countyId)
        .arg(serial % 1000, 3, 10, QLatin1Char('0'));
}

FakeBackend::Handler terminalRegistration(DemoData &data, const TerminalPath &kind) {
    // kind is copied into the lambda; its strings point into the static table, so they stay valid
    // for the handler's lifetime.
    return signedEndpointFailing(beforeLogin(), [&data, kind](const RecordedRequest &request) {
        const QString phone = text(request, QStringLiteral("entityMobile"));
        const QString refusal = refusalOfNewAccount(data, phone, text(request, QStringLiteral("checkCode")),
                                                    text(request, QStringLiteral("password")));
        if (!refusal.isEmpty())
            return fail(refusal);
        const DemoAccount *master = nullptr;
        // Tests for an empty string, so the superior check runs only for kinds that have one.
        if (*kind.master) {
            // The request names the superior by phone, while the new account stores the superior's
            // terminal code.
            master = data.findByPhone(text(request, QStringLiteral("masterCode")));
            if (!master || master->userType != QLatin1String("2") ||
                master->type != QLatin1String(kind.master))
                return fail(QString::fromUtf8(kind.masterMissing));
        }
        const QString countyId = text(request, QStringLiteral("countyId"));
        // Each id is resolved in its own table; an unknown or missing id gives an empty name, and
        // the registration is refused.
        const QString province =
            RegionNames::name(QStringLiteral("sheng"), text(request, QStringLiteral("provinceId")));
        const QString city =
            RegionNames::name(QStringLiteral("shi"), text(request, QStringLiteral("cityId")));
        const QString county = RegionNames::name(QStringLiteral("qu"), countyId);
        if (province.isEmpty() || city.isEmpty() || county.isEmpty())
            return fail(QStringLiteral("请选择地区"));
        const QString shopName = text(request, QStringLiteral("shopName"));
        if (shopName.isEmpty())
            return fail(QStringLiteral("终端名称不能为空"));

        DemoAccount account;
        account.phone = phone;
        account.password = text(request, QStringLiteral("password"));
        account.userType = QStringLiteral("2");
        account.type = QLatin1String(kind.type);
        account.name = shopName;
        account.province = province;
        account.city = city;
        account.county = county;
        // The address, tax number and licence photo are still missing: the terminal's logins answer "msg" "5"
        // (details incomplete) until it has sent them ("/mt/fillShopInfo").
        account.detailsComplete = false;
        const QString franchisee = text(request, QStringLiteral("franchiseesId"));
        // A franchiseesId of "0" is stored as an empty franchisee id.
        account.franchiseeId = franchisee == QLatin1String("0") ? QString() : franchisee;
        // These four fields are stored as sent, with no check.
        for (const char *key : {"licence", "orgCode", "legalEntity", "enterprise"})
            account.registered.insert(QLatin1String(key), text(request, QLatin1String(key)));
        // addAccount returns the stored account with its userId set, so the derived ids are
        // written through that reference rather than into the local copy; e.g. user 7 in county
        // 330106 gets terminal code ZC330106007 and unique id u-7.
        DemoAccount &added = data.addAccount(account);
        added.terminalCode = newCode("ZC", countyId, added.userId);
        added.uniqueId = QStringLiteral("u-%1").arg(added.userId);
        added.shopUuid = QStringLiteral("s-%1").arg(added.userId);
        if (master)
            added.masterCode = master->terminalCode;
        // The code is removed only on success, so any earlier refusal leaves it usable.
        data.smsCodes.remove(phone);
        qInfo().noquote() << QStringLiteral("registered terminal %1 (kind %2), user id %3")
                                 .arg(phone, added.type)
                                 .arg(added.userId);
        return success();
    });
}

} // namespace

void installRegistrationEndpoints(FakeBackend &backend, DemoData &data) {
    backend.setHandler(QStringLiteral("/mt/smsCode"),
                       signedEndpointFailing(beforeLogin(), [&data](const RecordedRequest &request) {
                           const QString phone = text(request, QStringLiteral("phone"));
                           if (!isPhone(phone))
                               return fail(QStringLiteral("手机号不正确"));
                           data.issueSmsCode(phone);
                           return success();
                       }));

    for (const TerminalPath &kind : TerminalPaths)
        backend.setHandler(QLatin1String(kind.path), terminalRegistration(data, kind));

    backend.setHandler(
        QStringLiteral("/mt/singleStoreStaffInsert"),
        signedEndpointFailing(beforeLogin(), [&data](const RecordedRequest &request) {
            // shopId carries the store's phone, not an id.
            const DemoAccount *store = data.findByPhone(text(request, QStringLiteral("shopId")));
            if (!store || store->userType != QLatin1String("2"))
                return fail(QStringLiteral("药店/医疗机构不存在"));
            const QString phone = text(request, QStringLiteral("mobile"));
            const QString refusal =
                refusalOfNewAccount(data, phone, text(request, QStringLiteral("checkCode")),
                                    text(request, QStringLiteral("password")));
            if (!refusal.isEmpty())
                return fail(refusal);
            const QString name = text(request, QStringLiteral("name"));
            if (name.isEmpty())
                return fail(QStringLiteral("姓名不能为空"));
            // The copy brings over the store's region, kind, franchisee, terminal code, shop ids
            // and master code; only the fields set below are replaced, the licence path is cleared
            // and uniqueId is rederived after adding.
            DemoAccount account = *store;
            account.phone = phone;
            account.password = text(request, QStringLiteral("password"));
            account.userType = QStringLiteral("1");
            account.name = name;
            account.identity = text(request, QStringLiteral("identity"));
            // Set explicitly so that an incomplete state copied from the store is not carried
            // over.
            account.detailsComplete = true;
            account.licenceImg.clear();
            DemoAccount &added = data.addAccount(account);
            added.uniqueId = QStringLiteral("u-%1").arg(added.userId);
            data.smsCodes.remove(phone);
            qInfo().noquote()
                << QStringLiteral("registered shop assistant %1, user id %2").arg(phone).arg(added.userId);
            return success();
        }));

    backend.setHandler(
        QStringLiteral("/mt/getFranchiseesByArea"),
        signedEndpoint(beforeLogin(), [&data](const RecordedRequest &request) {
            QJsonArray list;
            // Franchisee ids that DemoData cannot find are left out, so the list may be empty.
            for (const QString &id : franchiseeIdsFor(text(request, QStringLiteral("countyId")))) {
                if (const DemoFranchisee *franchisee = data.findFranchisee(id))
                    list.append(QJsonObject{{QStringLiteral("id"), franchisee->id},
                                            {QStringLiteral("realname"), franchisee->realname}});
            }
            // The list itself, as JSON text, is the whole answer.
            return BackendReply::json(
                QJsonObject{{QStringLiteral("result"),
                             QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))}});
        }));

    // Zhejiang assigns its terminals a franchisee; elsewhere a terminal names the one it intends to work
    // with.
    backend.setHandler(
        QStringLiteral("/mt/isFranchieseesRace"),
        signedEndpoint(beforeLogin(), [](const RecordedRequest &request) {
            // Only the exact area id 330000 gives 1; any other value gives 0.
            const bool assigned = text(request, QStringLiteral("areaId")) == QLatin1String("330000");
            return BackendReply::json(QJsonObject{{QStringLiteral("result"), assigned ? 1 : 0}});
        }));
}
