/*
 * Drives the shop assistant registration form against a fake back end. It checks whether the ID
 * field is marked required from the options reply, which alert each bad entry raises and in what
 * order, how the ID and phone fields filter typing, what the staff insert request carries, and
 * what success, refusal and network failure leave on screen. Each test opens the form with
 * openForm, fills it with fillValid, then changes only what its case needs. init gives every test
 * an empty options reply, and tests that submit set the insert reply before opening the form.
 * cleanup drops the fixture, so each test starts with a new back end and screen stack.
 */
#include "tests/account/registration/RegistrationFixture.h"

#include "core/Clock.h"
#include "platform/device/NotificationCenter.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/NavigationController.h"
#include "ui/account/assistant/ShopAssistantViewController.h"
#include "ui/account/registration/Register1NewViewController.h"
#include "ui/shell/common/Utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QtTest>

// Lets BackendReply values be stored in a QVariant, which Qt's meta-type based containers need.
Q_DECLARE_METATYPE(BackendReply)

namespace {

// The assistant's own phone, expected back as the insert's mobile and as the auto-login name.
const QString Phone = QStringLiteral("13912345679");
const QString Password = QStringLiteral("abc12345");

// The options list travels as a compact JSON string inside "msg", not as a nested array. For
// example, options({field("identity_person", "1")}) gives msg
// [{"dicName":"identity_person","dicValue":"1"}], and options({}) gives "[]".
QJsonObject options(const QJsonArray &fields) {
    return QJsonObject{{"result", "success"},
                       {"msg", QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact))}};
}

// The value may be a string or a number; the requiredOptions rows use both to show that 1 and "1"
// count alike.
QJsonObject field(const QString &name, const QJsonValue &value) {
    return QJsonObject{{"dicName", name}, {"dicValue", value}};
}

} // namespace

class TestShopAssistantViewController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requiredOptions_data();
    void requiredOptions();
    void checksInOrder_data();
    void checksInOrder();
    void idFieldTakesEighteenCharacters();
    void registrationHandsTheLoginOver();
    void refusalKeepsTheForm();
    void networkFailureKeepsTheForm();

private:
    ShopAssistantViewController *openForm();
    void fillValid(ShopAssistantViewController *form);

    // Rebuilt in init and dropped in cleanup, so replies and recorded requests never carry over
    // between tests.
    std::unique_ptr<RegistrationFixture> m_fixture;
};

void TestShopAssistantViewController::init() {
    m_fixture = std::make_unique<RegistrationFixture>();
    // The reply is set under both spellings of the path, with and without the leading slash, so
    // the options lookup is answered whichever spelling it uses. An empty list leaves the ID
    // optional.
    m_fixture->backend().setReply("primaryRigisterController/checkRequiredOptions",
                                  FakeBackend::Reply::json(options({})));
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions",
                                  FakeBackend::Reply::json(options({})));
}

void TestShopAssistantViewController::cleanup() {
    m_fixture.reset();
}

// Returns nullptr if the entry screen is not a Register1NewViewController; qobject_cast also
// yields nullptr if the top screen is not the assistant form. It waits up to 5 s for the first
// back end request (the options lookup) and then for its reply, so required() and the caption are
// settled before a test reads them. The wait's result is ignored; a missing request shows up later
// as failed comparisons.
ShopAssistantViewController *TestShopAssistantViewController::openForm() {
    auto *entry = qobject_cast<Register1NewViewController *>(m_fixture->openRegistration());
    if (!entry)
        return nullptr;
    entry->ShopAssistantAction();
    m_fixture->registrationShows();
    auto *form = qobject_cast<ShopAssistantViewController *>(m_fixture->harness().topViewController());
    (void)QTest::qWaitFor([this] { return m_fixture->backend().requestCount() > 0; }, 5000);
    m_fixture->waitForReplies();
    return form;
}

// Leaves the ID field empty, so optional-ID cases submit without it and tests that need one type
// it themselves.
void TestShopAssistantViewController::fillValid(ShopAssistantViewController *form) {
    // Typed as a user types, through each field's rule.
    QTest::keyClicks(form->terminalteltextfield(), "13800000011");
    QTest::keyClicks(form->telTextField(), Phone);
    QTest::keyClicks(form->codeTextField(), "123456");
    QTest::keyClicks(form->pwdTextField(), Password);
    QTest::keyClicks(form->pwdsTextField(), Password);
    AppHarness::type(form->nameTextField(), "李小红");
}

// Only identity_person with value 1, as a string or a number, makes the ID required. A value of 0,
// an identity_terminal entry, a "fail" result and an HTTP 500 each leave it optional.
void TestShopAssistantViewController::requiredOptions_data() {
    QTest::addColumn<FakeBackend::Reply>("reply");
    QTest::addColumn<bool>("required");
    QTest::newRow("ID required") << FakeBackend::Reply::json(options({field("identity_person", "1")}))
                                 << true;
    QTest::newRow("ID required, as a number")
        << FakeBackend::Reply::json(options({field("identity_person", 1)})) << true;
    QTest::newRow("ID optional") << FakeBackend::Reply::json(options({field("identity_person", "0")}))
                                 << false;
    QTest::newRow("only the terminals' ID")
        << FakeBackend::Reply::json(options({field("identity_terminal", "1")})) << false;
    QTest::newRow("refused") << FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "[]"}})
                             << false;
    QTest::newRow("request failed") << FakeBackend::Reply::raw(500, "down") << false;
}

// Overrides the default options reply for this row. The insert answers "fail" so the optional
// cases stop once the request has been recorded.
void TestShopAssistantViewController::requiredOptions() {
    QFETCH(FakeBackend::Reply, reply);
    QFETCH(bool, required);
    m_fixture->backend().setReply("primaryRigisterController/checkRequiredOptions", reply);
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions", reply);
    m_fixture->backend().setReply("/mt/singleStoreStaffInsert",
                                  FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "x"}}));
    ShopAssistantViewController *form = openForm();
    QVERIFY(form);
    // required() is an int, 1 or 0, and only a required ID puts an asterisk in front of the
    // caption.
    QCOMPARE(form->required(), required ? 1 : 0);
    QCOMPARE(form->idNoLabel()->property("captionText").toString(),
             required ? QString("* 身份证号码") : QString("身份证号码"));
    fillValid(form);
    form->ShopAssistantRegister();
    if (required) {
        AlertView *alert = m_fixture->harness().waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QString("请输入身份证号码!"));
        // Gives any stray insert request 50 ms to arrive, so the empty check below means none was
        // sent.
        AppHarness::settle(50);
        QVERIFY(m_fixture->backend().requests("/mt/singleStoreStaffInsert").isEmpty());
        return;
    }
    QVERIFY(QTest::qWaitFor(
        [this] { return !m_fixture->backend().requests("/mt/singleStoreStaffInsert").isEmpty(); }, 5000));
    const QJsonObject body = m_fixture->backend().requests("/mt/singleStoreStaffInsert").first().fields;
    // With an optional ID the insert still carries an empty identity, and the terminal phone goes
    // out as shopId.
    QCOMPARE(body.value("identity").toString(), QString(""));
    QCOMPARE(body.value("shopId").toString(), QString("13800000011"));
    QCOMPARE(body.value("mobile").toString(), Phone);
    QVERIFY(!body.contains("submission"));
}

// Each row breaks one or more fields of a valid form, and the alert shows which check runs first.
// "all empty" gives the terminal phone alert, so that check comes before all the others. "ab1"
// fails the 8–20 length check before the mix check. "abcdefgh" is 8 long, so it passes the length
// check and fails the letters-and-digits check.
void TestShopAssistantViewController::checksInOrder_data() {
    QTest::addColumn<QVariantMap>("changes"); // applied to a valid form
    QTest::addColumn<QString>("alert");
    QTest::newRow("all empty") << QVariantMap{{"terminalteltextfield", ""}, {"telTextField", ""},
                                              {"codeTextField", ""},        {"pwdTextField", ""},
                                              {"pwdsTextField", ""},        {"nameTextField", ""}}
                               << "请输入正确的药店/医疗机构手机号!";
    // The own phone is emptied too, yet the 10-digit terminal phone alert wins, so the terminal
    // phone is checked first.
    QTest::newRow("terminal phone of 10 digits")
        << QVariantMap{{"terminalteltextfield", "1380000001"}, {"telTextField", ""}}
        << "请输入正确的药店/医疗机构手机号!";
    QTest::newRow("own phone") << QVariantMap{{"telTextField", "1391234567"}} << "请输入正确的手机号!";
    QTest::newRow("code") << QVariantMap{{"codeTextField", "12345"}} << "请输入六位有效验证码!";
    QTest::newRow("password") << QVariantMap{{"pwdTextField", ""}} << "请输入密码!";
    QTest::newRow("confirmation") << QVariantMap{{"pwdsTextField", ""}} << "请输入确认密码!";
    QTest::newRow("differ") << QVariantMap{{"pwdsTextField", "abc12346"}} << "两次密码不相同!";
    QTest::newRow("short") << QVariantMap{{"pwdTextField", "ab1"}, {"pwdsTextField", "ab1"}}
                           << "密码长度位于(8-20位)之间!";
    QTest::newRow("letters only") << QVariantMap{{"pwdTextField", "abcdefgh"}, {"pwdsTextField", "abcdefgh"}}
                                  << "密码必须同时包含数字和字母!";
    QTest::newRow("name") << QVariantMap{{"nameTextField", ""}} << "请输入姓名!";
}

// Fields are looked up by object name, so the map keys must match the form's child names. setText
// skips the typing filters, which is how a 10-digit phone or a 5-digit code reaches the checks.
// The request count is read after opening, so the options lookup is excluded, and it must stay the
// same after the alert.
void TestShopAssistantViewController::checksInOrder() {
    QFETCH(QVariantMap, changes);
    QFETCH(QString, alert);
    ShopAssistantViewController *form = openForm();
    QVERIFY(form);
    fillValid(form);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        form->findChild<FilteredLineEdit *>(it.key())->setText(it.value().toString());
    const int before = m_fixture->backend().requestCount();
    form->ShopAssistantRegister();
    AlertView *shown = m_fixture->harness().waitForAlert();
    QVERIFY(shown);
    QCOMPARE(shown->message(), alert);
    AppHarness::settle(50);
    QCOMPARE(m_fixture->backend().requestCount(), before);
}

// Of the 20 characters typed into the ID field, the first 18 remain, with "X" accepted as the last
// one. The phone field drops the letter and stops at 11 digits: "139a1234567890" becomes
// "13912345678".
void TestShopAssistantViewController::idFieldTakesEighteenCharacters() {
    ShopAssistantViewController *form = openForm();
    QVERIFY(form);
    RegistrationFixture::focus(form->idNoTextField());
    QTest::keyClicks(form->idNoTextField(), "11010119900101123Xab");
    QCOMPARE(form->idNoTextField()->text(), QString("11010119900101123X"));
    RegistrationFixture::focus(form->telTextField());
    QTest::keyClicks(form->telTextField(), "139a1234567890");
    QCOMPARE(form->telTextField()->text(), QString("13912345678"));
}

void TestShopAssistantViewController::registrationHandsTheLoginOver() {
    FakeBackend &backend = m_fixture->backend();
    // Delaying the insert by 300 ms keeps the request in flight long enough to see the button
    // disabled.
    backend.setReply("/mt/singleStoreStaffInsert",
                     FakeBackend::Reply::json(QJsonObject{{"result", "success"}}).delayed(300));
    const QJsonObject login{
        {"result", "success"}, {"msg", ""}, {"userId", 10009}, {"userType", "1"}, {"type", "1"}};
    // The login reply must come back unchanged as "autodata" in the "autoLogin" notification,
    // which the observer below captures.
    backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(login));
    QVariant handOver;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, "autoLogin", [&handOver](const QVariant &object) { handOver = object; });
    ShopAssistantViewController *form = openForm();
    QVERIFY(form);
    fillValid(form);
    QTest::keyClicks(form->idNoTextField(), "11010119900101123X");
    // A real mouse click, unlike the direct ShopAssistantRegister calls elsewhere, goes through
    // the button's enabled state.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // While the request runs the button takes no second submit, whatever happens to the shared HUD.
    QVERIFY(!form->submitButton()->isEnabled());
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("注册成功!"));
    QCOMPARE(backend.requests("/mt/singleStoreStaffInsert").size(), 1);
    // The body must match exactly, so any extra or missing key fails. The device fields come from
    // QSysInfo and Utils::getCurrentDeviceModel at test time.
    QCOMPARE(backend.requests("/mt/singleStoreStaffInsert").first().fields,
             QJsonObject({{"shopId", "13800000011"},
                          {"mobile", Phone},
                          {"checkCode", "123456"},
                          {"password", Password},
                          {"name", "李小红"},
                          {"identity", "11010119900101123X"},
                          {"registerSysVersion", QSysInfo::productVersion()},
                          {"registerDeviceType", Utils::getCurrentDeviceModel()},
                          {"registerMobileVersion", QSysInfo::productType()}}));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    // After the success alert is dismissed, no registration screen remains.
    QVERIFY(!m_fixture->registrationShows());
    QCOMPARE(handOver.toJsonObject().value("autoname").toString(), Phone);
    QCOMPARE(handOver.toJsonObject().value("autodata").toObject(), login);
}

// The back end's "msg" is shown as the alert. The form stays on top with its button re-enabled and
// its typed values kept, so the user can correct and resend.
void TestShopAssistantViewController::refusalKeepsTheForm() {
    m_fixture->backend().setReply(
        "/mt/singleStoreStaffInsert",
        FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "药店/医疗机构不存在"}}));
    ShopAssistantViewController *form = openForm();
    QVERIFY(form);
    fillValid(form);
    form->ShopAssistantRegister();
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("药店/医疗机构不存在"));
    QCOMPARE(m_fixture->harness().topViewController(), form);
    QVERIFY(form->submitButton()->isEnabled());
    QCOMPARE(form->nameTextField()->text(), QString("李小红"));
}

// An HTTP 504 on the insert must keep the form as typed and must not start a login.
void TestShopAssistantViewController::networkFailureKeepsTheForm() {
    m_fixture->backend().setReply("/mt/singleStoreStaffInsert", FakeBackend::Reply::raw(504, "timeout"));
    ShopAssistantViewController *form = openForm();
    QVERIFY(form);
    fillValid(form);
    // Freezing the clock at scale 1.0 makes hudSeconds report the error HUD's full duration, 2.0
    // s.
    AppHarness::freezeClock();
    Clock::setScale(1.0); // the error HUD stays its full time, long enough to be seen
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // The registering status and touch blocking are read right after the click, before the 504
    // arrives.
    QCOMPARE(m_fixture->harness().hud().status, QString("正在注册..."));
    QVERIFY(m_fixture->harness().hud().blocksTouches);
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("网络超时,注册失败,请重试!"));
    QCOMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(AppHarness::hudSeconds(), 2.0);
    QCOMPARE(m_fixture->harness().topViewController(), form);
    QVERIFY(form->submitButton()->isEnabled());
    QCOMPARE(form->nameTextField()->text(), QString("李小红"));
    QCOMPARE(m_fixture->backend().requests("/mt/mobileLogin").size(), 0);
}

QTEST_MAIN(TestShopAssistantViewController)
#include "tst_shopassistantviewcontroller.moc"
