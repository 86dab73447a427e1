/*
 * Registers four signed back-end handlers for passwords: two before login for the
 * forgotten-password flow, and two after login for changing the login and exchange passwords. The
 * forgotten-password flow needs its calls in order. forgetPasswordValid issues a code for the
 * phone and returns the account id, and forgetUpdatePassword accepts a new password only with that
 * code and that id. Login passwords live on DemoData's accounts, while exchange passwords live in
 * a map created here and used only by the exchange-password handler. Every refusal returns the
 * back end's fail reply with a message.
 */
#include "PasswordEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"

#include "tests/support/backend/FakeBackend.h"

#include <QHash>

#include <memory>

using namespace EndpointHelpers;

namespace {

// The back end's password rule: 8 to 20 characters with digits and letters.
bool soundPassword(const QString &password) {
    // Length counts QString code units, so exactly 8 or exactly 20 passes.
    if (password.size() < 8 || password.size() > 20)
        return false;
    bool digit = false;
    bool letter = false;
    for (const QChar c : password) {
        digit = digit || c.isDigit();
        // A letter must be ASCII while a digit may be any Unicode digit, so "abcdefg1" passes and
        // "12345678" fails for want of a letter.
        letter = letter || (c.isLetter() && c.unicode() < 128);
    }
    return digit && letter;
}

} // namespace

// data is captured by reference, so the DemoData must outlive the backend's handlers.
void installPasswordEndpoints(FakeBackend &backend, DemoData &data) {
    // The exchange passwords, per user id; an account starts with the demo password's six digits.
    auto exchangePasswords = std::make_shared<QHash<qint64, QString>>();

    backend.setHandler(
        QStringLiteral("/mt/forgetPasswordValid"),
        signedEndpointFailing(beforeLogin(), [&data](const RecordedRequest &request) {
            const DemoAccount *account = data.findByPhone(text(request, QStringLiteral("mobile")));
            if (!account)
                return fail(QStringLiteral("该手机号尚未注册!"));
            // forgetUpdatePassword later compares the request's code with data.smsCodes under this
            // same phone.
            data.issueSmsCode(account->phone);
            // The returned id is what the client must send back as "id" to forgetUpdatePassword.
            return success(QJsonObject{{QStringLiteral("type"), account->userType},
                                       {QStringLiteral("id"), QString::number(account->userId)}});
        }));

    backend.setHandler(
        QStringLiteral("/mt/forgetUpdatePassword"),
        signedEndpointFailing(beforeLogin(), [&data](const RecordedRequest &request) {
            const DemoAccount *byPhone = data.findByPhone(text(request, QStringLiteral("mobile")));
            if (!byPhone)
                return fail(QStringLiteral("该手机号尚未注册!"));
            const QString code = text(request, QStringLiteral("checkCode"));
            // An empty code is refused before the comparison, so a phone with no stored code
            // cannot pass with an empty checkCode.
            if (code.isEmpty() || data.smsCodes.value(byPhone->phone) != code)
                return fail(QStringLiteral("验证码错误!"));
            // The id of the code reply must name this phone's account ("0": no code was asked for).
            if (text(request, QStringLiteral("id")) != QString::number(byPhone->userId))
                return fail(QStringLiteral("请先获取验证码!"));
            const QString password = text(request, QStringLiteral("password"));
            if (!soundPassword(password))
                return fail(QStringLiteral("密码格式不正确!"));
            // byPhone is a const pointer, so the write goes through findById for the same account.
            data.findById(byPhone->userId)->password = password;
            // Removing the code only after success makes it single use, while a refused attempt
            // leaves it for another try.
            data.smsCodes.remove(byPhone->phone);
            return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("密码重置成功")}});
        }));

    backend.setHandler(QStringLiteral("/mt/updatePassWord"),
                       signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
                           DemoAccount *account = requestUser(data, request, QStringLiteral("userid"));
                           if (!account)
                               return fail(QStringLiteral("用户不存在"));
                           // "rePassWord" carries the current password and "passWord" the new one;
                           // the current one must match exactly.
                           if (account->password != text(request, QStringLiteral("rePassWord")))
                               return fail(QStringLiteral("原密码错误!"));
                           const QString password = text(request, QStringLiteral("passWord"));
                           if (!soundPassword(password))
                               return fail(QStringLiteral("密码格式不正确!"));
                           account->password = password;
                           return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("修改成功")}});
                       }));

    backend.setHandler(
        QStringLiteral("/mt/updateDHPassWord"),
        signedEndpointFailing(afterLogin(), [&data, exchangePasswords](const RecordedRequest &request) {
            const DemoAccount *account = requestUser(data, request, QStringLiteral("userid"));
            if (!account)
                return fail(QStringLiteral("用户不存在"));
            // An account that never changed its exchange password is checked against
            // DemoData::demoPassword().
            const QString current = exchangePasswords->value(account->userId, DemoData::demoPassword());
            if (text(request, QStringLiteral("password")) != current)
                return fail(QStringLiteral("原兑换密码错误!"));
            const QString next = text(request, QStringLiteral("newPassWord"));
            // Only the length is checked here: one to six characters.
            if (next.isEmpty() || next.size() > 6)
                return fail(QStringLiteral("兑换密码为6位以内数字!"));
            exchangePasswords->insert(account->userId, next);
            return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("修改成功")}});
        }));
}
