/*
 * Tests the three password forms: the reset form with its verification code request, the login
 * password change form and the exchange password change form. The two change forms share the
 * PasswordChangeViewController accessors used by fill and submitChange. Helpers show a form, fill
 * it with setText, which skips the typing filters so the forms' own checks are reached, and press
 * its button. checkRefusedWithoutSending asserts the alert and that nothing at all was sent. Each
 * test gets a new AccountScreenFixture whose fake back end answers per path and records requests.
 * The keyring tests use a PasswordStore service name that includes the process id, and the saved
 * entry is removed once all tests finish.
 */
#include "platform/device/PasswordStore.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/NavigationItem.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "tests/support/RequiredService.h"
#include "ui/account/passwords/ExChangePwdViewController.h"
#include "ui/account/passwords/ModifiPwdViewController.h"
#include "ui/account/passwords/ResetPasswordViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const QString Phone = QStringLiteral("13800000011");

// Asks the field's filter rule whether inserting replacement at start, replacing nothing, would be
// accepted, without typing. For example, on the reset phone field, "1380000001" plus "1" at 10
// gives 11 digits and is accepted, while a twelfth digit is refused.
bool accepts(FilteredLineEdit *field, const QString &before, int start, const QString &replacement) {
    return TextInputFilter::shouldChangeCharacters(before, start, 0, replacement, field->rule()).accepted;
}

} // namespace

class TestPasswordForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The process id makes the keyring service name differ between concurrent runs of this
        // test binary.
        PasswordStore::setServiceName(
            QStringLiteral("venora-test-%1").arg(QCoreApplication::applicationPid()));
    }
    // Removes the entry that aChangedPasswordIsForgotten writes through writeSavedPassword.
    void cleanupTestCase() { PasswordStore::remove(QStringLiteral("savepassword")); }
    void init() { m_fixture = std::make_unique<AccountScreenFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void resetChecks_data();
    void resetChecks();
    void resetSendsTheCodeReplysTypeAndId_data();
    void resetSendsTheCodeReplysTypeAndId();
    void codeButtonStaysBlockedAfterAFailedRequest();
    void codeRequestNeedsAValidPhone();
    void resetOutcome_data();
    void resetOutcome();
    void fieldFilters();
    void enterInTheLastFieldSends_data();
    void enterInTheLastFieldSends();

    void loginPasswordChecks_data();
    void loginPasswordChecks();
    void loginPasswordChangeReturnsToLogin();
    void loginPasswordRefusalAndNetworkFailure();

    void aChangedPasswordIsForgotten_data();
    void aChangedPasswordIsForgotten();

    void exchangePasswordChecks_data();
    void exchangePasswordChecks();
    void exchangePasswordSuccessEmptiesTheForm();
    void exchangePasswordNetworkFailure();

private:
    // The keyring's answers, waited for.
    bool writeSavedPassword(const QString &password);
    bool savedPasswordFound();

    ResetPasswordViewController *showReset();
    void fillReset(const QString &phone, const QString &code, const QString &password,
                   const QString &confirm);
    // Shows the reset form, fills it and presses its button.
    void submitReset(const QString &phone, const QString &code, const QString &password,
                     const QString &confirm);
    void fill(PasswordChangeViewController *form, const QString &old, const QString &newly,
              const QString &again);
    // Shows a new change form, fills it and presses its button.
    template <typename Form>
    Form *submitChange(const QString &old, const QString &newly, const QString &again);
    // The form refused its input with the alert and sent nothing.
    void checkRefusedWithoutSending(const QString &alert);

    std::unique_ptr<AccountScreenFixture> m_fixture;
    // A QPointer, so it reads as null if the reset screen is deleted; each showReset replaces it.
    QPointer<ResetPasswordViewController> m_reset;
};

ResetPasswordViewController *TestPasswordForms::showReset() {
    m_reset = new ResetPasswordViewController;
    m_fixture->show(m_reset);
    return m_reset;
}

// setText skips the field filters, so too-short or too-long values reach the form's own checks.
void TestPasswordForms::fillReset(const QString &phone, const QString &code, const QString &password,
                                  const QString &confirm) {
    m_reset->usernameTextField()->setText(phone);
    m_reset->codeTextField()->setText(code);
    m_reset->newlyTextField()->setText(password);
    m_reset->newlysTextField()->setText(confirm);
}

void TestPasswordForms::submitReset(const QString &phone, const QString &code, const QString &password,
                                    const QString &confirm) {
    showReset();
    fillReset(phone, code, password, confirm);
    m_reset->commitBtn()->click();
}

void TestPasswordForms::fill(PasswordChangeViewController *form, const QString &old, const QString &newly,
                             const QString &again) {
    form->oldPwd()->setText(old);
    form->newlyPwd()->setText(newly);
    form->newlyPwds()->setText(again);
}

// Form must derive from PasswordChangeViewController, because fill takes one, and must provide
// submitBtn().
template <typename Form>
Form *TestPasswordForms::submitChange(const QString &old, const QString &newly, const QString &again) {
    auto *form = new Form;
    m_fixture->show(form);
    fill(form, old, newly, again);
    form->submitBtn()->click();
    return form;
}

// The 50 ms settle lets an asynchronous request be recorded before the count is read. A count of
// zero covers the whole test, including showing the form.
void TestPasswordForms::checkRefusedWithoutSending(const QString &alert) {
    QCOMPARE(m_fixture->alertText(), alert);
    AppHarness::settle(50);
    QCOMPARE(m_fixture->backend().requestCount(), 0);
}

// The checks run in this order: phone, code length, new password, confirmation, match, length
// 8–20, then letters and digits. long21 is "a1" ten times plus "b", 21 characters, and is refused.
// long20 is exactly 20 and passes, like the 8-character password.
void TestPasswordForms::resetChecks_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("alert"); // empty: passes and is sent
    const QString ok = QStringLiteral("abc12345");
    QTest::newRow("no phone") << ""
                              << "888888" << ok << ok << "请输入手机号!";
    QTest::newRow("short code") << Phone << "88888" << ok << ok << "请输入六位有效验证码!";
    QTest::newRow("no password") << Phone << "888888"
                                 << "" << ok << "请输入新密码!";
    QTest::newRow("no confirmation") << Phone << "888888" << ok << ""
                                     << "请输入确认密码!";
    QTest::newRow("differ") << Phone << "888888" << ok << "abc12346"
                            << "两次密码不一致!";
    QTest::newRow("7 characters") << Phone << "888888"
                                  << "abc1234"
                                  << "abc1234"
                                  << "密码长度位于(8-20位)之间!";
    const QString long21 = QStringLiteral("a1").repeated(10) + "b";
    QTest::newRow("21 characters") << Phone << "888888" << long21 << long21 << "密码长度位于(8-20位)之间!";
    QTest::newRow("digits only") << Phone << "888888"
                                 << "12345678"
                                 << "12345678"
                                 << "密码必须同时包含数字和字母!";
    QTest::newRow("8 characters") << Phone << "888888" << ok << ok << "";
    const QString long20 = QStringLiteral("a1").repeated(10);
    QTest::newRow("20 characters") << Phone << "888888" << long20 << long20 << "";
}

// The back end answers "fail" so passing rows end once the request is recorded. The reset is
// signed with the LoginBefore variant.
void TestPasswordForms::resetChecks() {
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, alert);
    m_fixture->backend().setReply("/mt/forgetUpdatePassword",
                                  AccountScreenFixture::reply("fail", {{"msg", "x"}}));
    submitReset(phone, code, password, confirm);
    if (!alert.isEmpty())
        return checkRefusedWithoutSending(alert);
    const RecordedRequest request = m_fixture->waitForRequest("/mt/forgetUpdatePassword");
    QCOMPARE(request.fields.value("password").toString(), password);
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginBefore);
}

// The reset carries the type and id from the code reply only after a successful code request.
// Without one, or after a failed one, both are "0".
void TestPasswordForms::resetSendsTheCodeReplysTypeAndId_data() {
    QTest::addColumn<bool>("askCode");
    QTest::addColumn<QString>("codeResult");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::newRow("no code asked") << false << ""
                                   << "0"
                                   << "0";
    QTest::newRow("code reply success") << true << "success"
                                        << "2"
                                        << "20001";
    QTest::newRow("code reply fail") << true << "fail"
                                     << "0"
                                     << "0";
}

void TestPasswordForms::resetSendsTheCodeReplysTypeAndId() {
    QFETCH(bool, askCode);
    QFETCH(QString, codeResult);
    QFETCH(QString, type);
    QFETCH(QString, id);
    FakeBackend &backend = m_fixture->backend();
    backend.setReply("/mt/forgetPasswordValid",
                     AccountScreenFixture::reply(
                         codeResult, {{"type", "2"}, {"id", 20001}, {"msg", "该手机号尚未注册!"}}));
    backend.setReply("/mt/forgetUpdatePassword", AccountScreenFixture::reply("success"));
    showReset();
    fillReset(Phone, "888888", "abc12345", "abc12345");
    if (askCode) {
        m_reset->getCodeBtn()->click();
        const RecordedRequest codeRequest = m_fixture->waitForRequest("/mt/forgetPasswordValid");
        // The code request body is exactly the mobile number, with a valid LoginBefore signature.
        QCOMPARE(codeRequest.fields, QJsonObject({{"mobile", Phone}}));
        QVERIFY(codeRequest.signValid());
        QCOMPARE(codeRequest.signVariant, RecordedRequest::SignVariant::LoginBefore);
        AppHarness::settle(50);
        // On a failed code reply its "msg" is shown as an alert and dismissed before the reset is
        // sent.
        if (codeResult != QLatin1String("success")) {
            QCOMPARE(m_fixture->alertText(), QString("该手机号尚未注册!"));
            m_fixture->harness().pressAlertButton("确定");
        }
    }
    m_reset->commitBtn()->click();
    const RecordedRequest request = m_fixture->waitForRequest("/mt/forgetUpdatePassword");
    QCOMPARE(request.fields.value("type").toString(), type);
    QCOMPARE(request.fields.value("id").toString(), id);
    QCOMPARE(request.fields.value("mobile").toString(), Phone);
    QCOMPARE(request.fields.value("checkCode").toString(), QString("888888"));
}

// An HTTP 500 on the code request still leaves the 59-second countdown running and the button
// disabled after the network alert. Only one code request is sent, and the button comes back once
// the countdown ends.
void TestPasswordForms::codeButtonStaysBlockedAfterAFailedRequest() {
    m_fixture->backend().setReply("/mt/forgetPasswordValid", FakeBackend::Reply::raw(500, "down"));
    showReset();
    m_reset->usernameTextField()->setText(Phone);
    m_reset->getCodeBtn()->click();
    QCOMPARE(m_reset->timeLabel()->text(), QString("59秒后重新获取"));
    QVERIFY(!m_reset->getCodeBtn()->isEnabled());
    QTRY_COMPARE(m_fixture->alertText(), QString("网络超时,请重新获取验证码"));
    QVERIFY(!m_reset->getCodeBtn()->isEnabled());
    // 59 seconds at the test's time scale.
    QTRY_VERIFY_WITH_TIMEOUT(m_reset->getCodeBtn()->isEnabled(), 10000);
    QCOMPARE(m_reset->timeLabel()->text(), QString("重新获取验证码"));
    QCOMPARE(m_fixture->backend().requests("/mt/forgetPasswordValid").size(), 1);
}

// A 10-digit phone is refused with an alert before any request, and the code button stays enabled.
void TestPasswordForms::codeRequestNeedsAValidPhone() {
    showReset();
    m_reset->usernameTextField()->setText("1380000001");
    m_reset->getCodeBtn()->click();
    QCOMPARE(m_fixture->alertText(), QString("请输入正确的手机号!"));
    QVERIFY(m_reset->getCodeBtn()->isEnabled());
    AppHarness::settle(50);
    QCOMPARE(m_fixture->backend().requestCount(), 0);
}

// Result "success" alerts and, once dismissed, returns to login. Both "fail" and "error" show the
// back end's "msg" on an error HUD. HTTP 502 shows the network error.
void TestPasswordForms::resetOutcome_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("hudError");
    QTest::newRow("success") << 200 << "success"
                             << "密码重置成功!"
                             << "";
    QTest::newRow("fail") << 200 << "fail"
                          << ""
                          << "验证码错误!";
    QTest::newRow("error") << 200 << "error"
                           << ""
                           << "验证码错误!";
    QTest::newRow("network") << 502 << ""
                             << ""
                             << "网络异常,请重试!";
}

void TestPasswordForms::resetOutcome() {
    QFETCH(int, status);
    QFETCH(QString, result);
    QFETCH(QString, alert);
    QFETCH(QString, hudError);
    const FakeBackend::Reply reply = status == 200
                                         ? AccountScreenFixture::reply(result, {{"msg", "验证码错误!"}})
                                         : FakeBackend::Reply::raw(status, "");
    // The 100 ms delay keeps the request in flight long enough to see the commit button disabled.
    m_fixture->backend().setReply("/mt/forgetUpdatePassword", reply.delayed(100));
    submitReset(Phone, "888888", "abc12345", "abc12345");
    QVERIFY(!m_reset->commitBtn()->isEnabled());
    if (!alert.isEmpty()) {
        QVERIFY(m_fixture->harness().waitForAlert());
        QCOMPARE(m_fixture->alertText(), alert);
        QVERIFY(m_fixture->harness().pressAlertButton("确定"));
        QTRY_COMPARE(m_fixture->top(), m_fixture->login());
        return;
    }
    QTRY_COMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(m_fixture->harness().hud().status, hudError);
    // After a failure the button is re-enabled and the reset form stays on top.
    QVERIFY(m_reset->commitBtn()->isEnabled());
    QCOMPARE(m_fixture->top(), m_reset.data());
}

// The reset phone takes up to 11 digits and no letters. The code takes 6 characters. The new
// password and its confirmation take up to 20: 19 plus one is accepted, 20 plus one is refused.
// The exchange form's three fields take only digits, up to 6. The login change form's fields take
// letters, up to 20. The change forms are pushed directly and settled so their fields exist before
// their rules are read.
void TestPasswordForms::fieldFilters() {
    showReset();
    QVERIFY(accepts(m_reset->usernameTextField(), "1380000001", 10, "1"));
    QVERIFY(!accepts(m_reset->usernameTextField(), "13800000011", 11, "1"));
    QVERIFY(!accepts(m_reset->usernameTextField(), "", 0, "a"));
    QVERIFY(accepts(m_reset->codeTextField(), "88888", 5, "8"));
    QVERIFY(!accepts(m_reset->codeTextField(), "888888", 6, "8"));
    QVERIFY(accepts(m_reset->newlyTextField(), QString(19, 'a'), 19, "b"));
    QVERIFY(!accepts(m_reset->newlysTextField(), QString(20, 'a'), 20, "b"));

    auto *exchange = new ExChangePwdViewController;
    m_fixture->harness().navigationController()->pushViewController(exchange, false);
    AppHarness::settle();
    for (FilteredLineEdit *field : {exchange->oldPwd(), exchange->newlyPwd(), exchange->newlyPwds()}) {
        QVERIFY(accepts(field, "12345", 5, "6"));
        QVERIFY(!accepts(field, "123456", 6, "7"));
        QVERIFY(!accepts(field, "", 0, "a"));
    }
    auto *modify = new ModifiPwdViewController;
    m_fixture->harness().navigationController()->pushViewController(modify, false);
    AppHarness::settle();
    for (FilteredLineEdit *field : {modify->oldPwd(), modify->newlyPwd(), modify->newlyPwds()}) {
        QVERIFY(accepts(field, "abc", 3, "x"));
        QVERIFY(!accepts(field, QString(20, 'a'), 20, "1"));
    }
}

// A missing old password and a missing confirmation give the same empty-password alert.
void TestPasswordForms::loginPasswordChecks_data() {
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("newly");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("alert");
    QTest::newRow("no old") << ""
                            << "abc12345"
                            << "abc12345"
                            << "密码不能为空!";
    QTest::newRow("no confirmation") << "old12345"
                                     << "abc12345"
                                     << ""
                                     << "密码不能为空!";
    QTest::newRow("differ") << "old12345"
                            << "abc12345"
                            << "abc12346"
                            << "两次新密码不相同!";
    QTest::newRow("7 characters") << "old12345"
                                  << "abc1234"
                                  << "abc1234"
                                  << "密码长度位于(8-20位)之间!";
    QTest::newRow("letters only") << "old12345"
                                  << "abcdefgh"
                                  << "abcdefgh"
                                  << "密码必须同时包含数字和字母!";
    QTest::newRow("passes") << "old12345"
                            << "abc12345"
                            << "abc12345"
                            << "";
}

// The back end refuses with a message, so a passing row ends by showing it. The request carries
// the old password as rePassWord and the new one as passWord, with type "2", signed as
// LoginSuccess.
void TestPasswordForms::loginPasswordChecks() {
    QFETCH(QString, old);
    QFETCH(QString, newly);
    QFETCH(QString, again);
    QFETCH(QString, alert);
    m_fixture->backend().setReply("/mt/updatePassWord",
                                  AccountScreenFixture::reply("fail", {{"msg", "原密码错误!"}}));
    submitChange<ModifiPwdViewController>(old, newly, again);
    if (!alert.isEmpty())
        return checkRefusedWithoutSending(alert);
    const RecordedRequest request = m_fixture->waitForRequest("/mt/updatePassWord");
    QCOMPARE(request.fields.value("userid").toString(), QString(AccountScreenFixture::UserId));
    QCOMPARE(request.fields.value("type").toString(), QString("2"));
    QCOMPARE(request.fields.value("rePassWord").toString(), old);
    QCOMPARE(request.fields.value("passWord").toString(), newly);
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);
    QTRY_COMPARE(m_fixture->alertText(), QString("原密码错误!"));
}

// A home screen is shown first so the pushed form has one beneath it and gets a left bar button.
// The delayed success lets the test see the modifying status, the blocked touches and the disabled
// button. The alert comes only after the HUD is gone, and dismissing it leads to the login screen.
void TestPasswordForms::loginPasswordChangeReturnsToLogin() {
    m_fixture->backend().setReply("/mt/updatePassWord", AccountScreenFixture::reply("success").delayed(100));
    auto *home = new ViewController;
    m_fixture->show(home);
    auto *form = new ModifiPwdViewController;
    m_fixture->harness().navigationController()->pushViewController(form, false);
    AppHarness::settle();
    QVERIFY(form->navigationItem()->leftBarButtonItem());
    fill(form, "old12345", "abc12345", "abc12345");
    form->submitBtn()->click();
    QCOMPARE(m_fixture->harness().hud().status, QString("正在修改..."));
    QVERIFY(m_fixture->harness().hud().blocksTouches);
    QVERIFY(!form->submitBtn()->isEnabled());
    QVERIFY(m_fixture->harness().waitForAlert());
    QCOMPARE(m_fixture->alertText(), QString("修改成功!"));
    QVERIFY(!m_fixture->harness().hud().showing);
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_fixture->top(), m_fixture->login());
}

// An HTTP 500 shows an error HUD, re-enables the button and keeps the form on top.
void TestPasswordForms::loginPasswordRefusalAndNetworkFailure() {
    m_fixture->backend().setReply("/mt/updatePassWord", FakeBackend::Reply::raw(500, ""));
    auto *form = submitChange<ModifiPwdViewController>("old12345", "abc12345", "abc12345");
    QTRY_COMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(m_fixture->harness().hud().status, QString("网络异常超时,请重试!"));
    QVERIFY(form->submitBtn()->isEnabled());
    QCOMPARE(m_fixture->top(), form);
}

// PasswordStore answers through a callback, so this runs the event loop for up to 10 s until the
// callback fires. It returns false on a timeout as well as on a failed write.
bool TestPasswordForms::writeSavedPassword(const QString &password) {
    bool done = false;
    bool ok = false;
    PasswordStore::write("savepassword", password, nullptr, [&](bool written) {
        ok = written;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return ok;
}

// Only the callback's success flag is kept; the password read back is ignored.
bool TestPasswordForms::savedPasswordFound() {
    bool done = false;
    bool found = false;
    PasswordStore::read("savepassword", nullptr, [&](const QString &, bool ok) {
        found = ok;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return found;
}

// A login password change removes the saved password. A reset removes it only when the saved
// username is the phone being reset.
void TestPasswordForms::aChangedPasswordIsForgotten_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("savedPhone");
    QTest::addColumn<bool>("kept");
    QTest::newRow("login password changed") << "modify" << Phone << false;
    QTest::newRow("reset of the remembered phone") << "reset" << Phone << false;
    QTest::newRow("reset of another phone") << "reset"
                                            << "13800000099" << true;
}

void TestPasswordForms::aChangedPasswordIsForgotten() {
    QFETCH(QString, form);
    QFETCH(QString, savedPhone);
    QFETCH(bool, kept);
    // The saved password must be written first, and the result of that write goes to
    // VENORA_REQUIRE_SERVICE along with a description of the keyring this test needs.
    VENORA_REQUIRE_SERVICE(
        writeSavedPassword("old12345"),
        QStringLiteral("a Secret Service keyring (gnome-keyring-daemon in a D-Bus session)"));
    UserDefaults::standard().setValue("saveusername", savedPhone);
    if (form == QLatin1String("modify")) {
        m_fixture->backend().setReply("/mt/updatePassWord", AccountScreenFixture::reply("success"));
        submitChange<ModifiPwdViewController>("old12345", "abc12345", "abc12345");
    } else {
        m_fixture->backend().setReply("/mt/forgetUpdatePassword", AccountScreenFixture::reply("success"));
        submitReset(Phone, "888888", "abc12345", "abc12345");
    }
    QVERIFY(m_fixture->harness().waitForAlert());
    // Removal happens after the alert and asynchronously, so the lookup is retried for up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(savedPasswordFound(), kept, 10000);
}

// The exchange form checks only that the new password and its confirmation are present and equal.
// An empty old password and a 1-digit new one both pass.
void TestPasswordForms::exchangePasswordChecks_data() {
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("newly");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("alert");
    QTest::newRow("no new") << "123456"
                            << ""
                            << "654321"
                            << "新密码不能为空!";
    QTest::newRow("no confirmation") << "123456"
                                     << "654321"
                                     << ""
                                     << "新密码不能为空!";
    QTest::newRow("differ") << "123456"
                            << "654321"
                            << "654322"
                            << "两次新密码不相同!";
    QTest::newRow("empty old passes") << ""
                                      << "654321"
                                      << "654321"
                                      << "";
    QTest::newRow("short new passes") << "1"
                                      << "7"
                                      << "7"
                                      << "";
}

// The body must be exactly userid, the old password as "password" and the new one as
// "newPassWord". After the refusal alert the typed new password is still in place.
void TestPasswordForms::exchangePasswordChecks() {
    QFETCH(QString, old);
    QFETCH(QString, newly);
    QFETCH(QString, again);
    QFETCH(QString, alert);
    m_fixture->backend().setReply("/mt/updateDHPassWord",
                                  AccountScreenFixture::reply("fail", {{"msg", "原兑换密码错误!"}}));
    auto *form = submitChange<ExChangePwdViewController>(old, newly, again);
    if (!alert.isEmpty())
        return checkRefusedWithoutSending(alert);
    const RecordedRequest request = m_fixture->waitForRequest("/mt/updateDHPassWord");
    QCOMPARE(
        request.fields,
        QJsonObject({{"userid", AccountScreenFixture::UserId}, {"password", old}, {"newPassWord", newly}}));
    QVERIFY(request.signValid());
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);
    QTRY_COMPARE(m_fixture->alertText(), QString("原兑换密码错误!"));
    QCOMPARE(form->newlyPwd()->text(), newly);
}

// After the success alert is dismissed, all three fields are empty and the form stays on top
// instead of closing.
void TestPasswordForms::exchangePasswordSuccessEmptiesTheForm() {
    m_fixture->backend().setReply("/mt/updateDHPassWord", AccountScreenFixture::reply("success"));
    auto *form = submitChange<ExChangePwdViewController>("123456", "654321", "654321");
    QVERIFY(m_fixture->harness().waitForAlert());
    QCOMPARE(m_fixture->alertText(), QString("修改成功!"));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QVERIFY(form->oldPwd()->text().isEmpty() && form->newlyPwd()->text().isEmpty() &&
            form->newlyPwds()->text().isEmpty());
    QCOMPARE(m_fixture->top(), form);
}

void TestPasswordForms::exchangePasswordNetworkFailure() {
    m_fixture->backend().setReply("/mt/updateDHPassWord", FakeBackend::Reply::raw(500, ""));
    auto *form = submitChange<ExChangePwdViewController>("123456", "654321", "654321");
    QTRY_COMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    // After a network failure the typed new password is kept.
    QCOMPARE(m_fixture->harness().hud().status, QString("网络异常，请重新操作!"));
    QCOMPARE(form->newlyPwd()->text(), QString("654321"));
}

// Enter in the last field presses the form's button; when the back end refuses, the keys typed next go on
// into that field, past the alert that says why.
void TestPasswordForms::enterInTheLastFieldSends_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("confirmation");
    // For the reset form a refusal shows only on the HUD; the two change forms raise an alert.
    QTest::addColumn<bool>("alert"); // the refusal is an alert (otherwise an error HUD)
    QTest::newRow("找回密码") << "reset"
                              << "/mt/forgetUpdatePassword"
                              << "abc12345" << false;
    QTest::newRow("修改密码") << "login password"
                              << "/mt/updatePassWord"
                              << "abc12345" << true;
    // Five digits, so that the "9" typed later makes six, the exchange field's limit.
    QTest::newRow("修改兑换密码") << "exchange password"
                                  << "/mt/updateDHPassWord"
                                  << "65432" << true;
}

// fill leaves the confirmation empty, and it is typed by key clicks into the focused last field.
// The window must be active first, or focus and key events would not reach it. Return sends once.
// An alert is dismissed with Return on whatever widget holds focus. Afterwards no alert may
// remain, focus must be back on the last field, and a typed "9" must land there. For the exchange
// form, "65432" becomes "654329".
void TestPasswordForms::enterInTheLastFieldSends() {
    QFETCH(QString, form);
    QFETCH(QString, path);
    QFETCH(QString, confirmation);
    QFETCH(bool, alert);
    m_fixture->backend().setReply(path, AccountScreenFixture::reply("fail", {{"msg", "验证码错误"}}));
    QLineEdit *last = nullptr;
    QLineEdit *before = nullptr;
    if (form == "reset") {
        showReset();
        fillReset(Phone, "888888", confirmation, QString());
        last = m_reset->newlysTextField();
        before = m_reset->newlyTextField();
    } else {
        PasswordChangeViewController *change = nullptr;
        if (form == "login password")
            change = new ModifiPwdViewController;
        else
            change = new ExChangePwdViewController;
        m_fixture->show(change);
        // The new password is set to the confirmation that will be typed, so the two match and the
        // form sends.
        fill(change, form == "login password" ? "old12345" : "123456", confirmation, QString());
        last = change->newlyPwds();
        before = change->newlyPwd();
    }
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->harness().window()));
    last->setFocus();
    QTest::keyClicks(last, confirmation);
    QTest::keyClick(last, Qt::Key_Return);
    const RecordedRequest request = m_fixture->waitForRequest(path);
    QCOMPARE(request.path, path);
    if (alert) {
        QTRY_COMPARE(m_fixture->alertText(), QString("验证码错误"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        QTRY_COMPARE(m_fixture->harness().hud().status, QString("验证码错误"));
    }
    QVERIFY(!m_fixture->harness().visibleAlert());
    QCOMPARE(QApplication::focusWidget(), last);
    QTest::keyClicks(QApplication::focusWidget(), "9");
    QCOMPARE(last->text(), confirmation + "9");
    // Enter in another field sends nothing.
    QTest::keyClick(before, Qt::Key_Return);
    AppHarness::settle(50);
    // Return in the new password field adds no request, so this path's count stays at 1.
    QCOMPARE(m_fixture->backend().requests(path).size(), 1);
}

QTEST_MAIN(TestPasswordForms)
#include "tst_passwordforms.moc"
