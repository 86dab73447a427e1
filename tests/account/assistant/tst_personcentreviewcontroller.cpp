/*
 * Drives the personal centre screen and the store-change screen it opens against the registration
 * fixture's fake backend, checking the fields shown, the requests sent with their fields and the
 * alerts raised. init marks an account as logged in through UserDefaults and gives the backend
 * default replies for the required-options check and the seller record, which a test may replace
 * before it opens a screen. openCentre reaches the centre through the login screen's segue and
 * waits for the record and its replies; openStoreChange continues from there through the bar's
 * right button. One test also runs a local XMPP server to see the stream sign out after a store
 * change.
 */
#include "tests/account/registration/RegistrationFixture.h"

#include "core/AppConfig.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/input/KeyboardManager.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/PhoneWindow.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "tests/support/app/LogCapture.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"
#include "ui/account/assistant/ChangeTerminalViewController.h"
#include "ui/account/assistant/PersonCentreViewController.h"

#include <gloox/tag.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(BackendReply)

namespace {

// init stores this as "userId", and the record, update and store-change requests are expected to
// carry it.
const QString UserId = QStringLiteral("10001");
const QString Phone = QStringLiteral("13800000001");

// Builds the seller record the backend returns: the defaults, then each key in changes added or
// overwritten, then each key in removed dropped. Removal runs last, so a key named in both is
// absent; for example removed {"cityId", "countyId"} leaves provinceId as the only region id.
QJsonObject record(const QJsonObject &changes = {}, const QStringList &removed = {}) {
    QJsonObject object{{"shopMobile", "13800000011"},
                       {"shopId", "ZD330106001"},
                       {"shopName", "杭州仁和大药房"},
                       {"sellerCodeId", "DY10001"},
                       {"provinceId", "330000"},
                       {"cityId", "330100"},
                       {"countyId", "330106"},
                       {"mobile", Phone},
                       {"name", "王晓燕"},
                       {"identity", "330106199001011234"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    for (const QString &key : removed)
        object.remove(key);
    return object;
}

// The record travels as a compact JSON string under "result", not as a nested object, with an
// empty "msg".
BackendReply recordReply(const QJsonObject &object) {
    return BackendReply::json(QJsonObject{
        {"result", QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))}, {"msg", ""}});
}

} // namespace

class TestPersonCentreViewController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsTheRecord_data();
    void showsTheRecord();
    void failedLoadOffersAnotherTry();
    void requiredIdNumber();
    void saveChecks_data();
    void saveChecks();
    void saveSendsTheChangeAndEndsTheSession();
    void codeRequest_data();
    void codeRequest();

    void storeChangeChecksThePhone();
    void clickOutsideTheStoreChangeFieldEndsTheEditing();
    void refusedStoreChangeStays();
    void backWaitsForTheStoreChange();
    void storeChangeSignsTheStreamOut();
    void requiredOptionsReachTheLogBounded();

private:
    PersonCentreViewController *openCentre();
    ChangeTerminalViewController *openStoreChange();

    std::unique_ptr<RegistrationFixture> m_fixture;
};

void TestPersonCentreViewController::init() {
    // A fresh fixture for each test, so replies and recorded requests never carry over; cleanup
    // drops it.
    m_fixture = std::make_unique<RegistrationFixture>();
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue("userId", UserId);
    defaults.setValue("userType", "1");
    defaults.setValue("isLogin", true);
    FakeBackend &backend = m_fixture->backend();
    // An empty list under "msg" marks no option as required, so the ID number stays optional
    // unless a test replaces this reply.
    const auto options = BackendReply::json(QJsonObject{{"result", "success"}, {"msg", "[]"}});
    // The same reply goes under the path with and without a leading slash, so the check is
    // answered whichever form the request uses.
    backend.setReply("/primaryRigisterController/checkRequiredOptions", options);
    backend.setReply("primaryRigisterController/checkRequiredOptions", options);
    backend.setReply("/mt/getSellerInfo", recordReply(record()));
}

void TestPersonCentreViewController::cleanup() {
    m_fixture.reset();
}

// Returns null when the centre never comes on top. Otherwise it waits up to 5 s for the record
// request and then for the replies, so the fields are filled on return; the wait's result is
// dropped, and a request that never came shows up as failed comparisons in the caller.
PersonCentreViewController *TestPersonCentreViewController::openCentre() {
    m_fixture->login()->performSegue("to_percentre_new");
    m_fixture->harness().navigationController()->finishTransition();
    auto *centre = m_fixture->harness().waitForTop<PersonCentreViewController>();
    if (!centre)
        return nullptr;
    (void)QTest::qWaitFor([this] { return !m_fixture->backend().requests("/mt/getSellerInfo").isEmpty(); },
                          5000);
    m_fixture->waitForReplies();
    return centre;
}

ChangeTerminalViewController *TestPersonCentreViewController::openStoreChange() {
    PersonCentreViewController *centre = openCentre();
    if (!centre)
        return nullptr;
    // The right bar button, whose text showsTheRecord checks, pushes the store-change screen;
    // finishing the transition first lets waitForTop find it.
    centre->navigationItem()->rightBarButtonItem()->trigger();
    m_fixture->harness().navigationController()->finishTransition();
    return m_fixture->harness().waitForTop<ChangeTerminalViewController>();
}

void TestPersonCentreViewController::showsTheRecord_data() {
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("address");
    // The address joins the province, city and county names. Ids that are only prefixes of known
    // ids must give empty text, numeric JSON ids must read like the string ones, and without city
    // and county ids only the province name shows.
    QTest::newRow("known ids") << QJsonObject() << QStringList() << "浙江省杭州市西湖区";
    QTest::newRow("ids that only begin like a region")
        << QJsonObject{{"provinceId", "33"}, {"cityId", "3301"}, {"countyId", "33010"}} << QStringList()
        << "";
    QTest::newRow("numeric ids") << QJsonObject{{"provinceId", 330000},
                                                {"cityId", 330100},
                                                {"countyId", 330106}}
                                 << QStringList() << "浙江省杭州市西湖区";
    QTest::newRow("only the province") << QJsonObject() << QStringList{"cityId", "countyId"} << "浙江省";
    QTest::newRow("no ids") << QJsonObject() << QStringList{"provinceId", "cityId", "countyId"} << "";
}

void TestPersonCentreViewController::showsTheRecord() {
    QFETCH(QJsonObject, changes);
    QFETCH(QStringList, removed);
    QFETCH(QString, address);
    // Only the region ids differ between rows; every other field must still show its default
    // record value.
    m_fixture->backend().setReply("/mt/getSellerInfo", recordReply(record(changes, removed)));
    PersonCentreViewController *centre = openCentre();
    QVERIFY(centre);
    QCOMPARE(centre->drugStoreField()->text(), QString("13800000011"));
    QCOMPARE(centre->drugStoreCodeField()->text(), QString("ZD330106001"));
    QCOMPARE(centre->drugStoreCNameField()->text(), QString("杭州仁和大药房"));
    QCOMPARE(centre->personCodeField()->text(), QString("DY10001"));
    QCOMPARE(centre->terAddressField()->text(), address);
    QCOMPARE(centre->telnumField()->text(), Phone);
    QCOMPARE(centre->personNameField()->text(), QString("王晓燕"));
    QCOMPARE(centre->personidField()->text(), QString("330106199001011234"));
    // The record request carries nothing but the user id and is signed the login-success way.
    const RecordedRequest request = m_fixture->backend().requests("/mt/getSellerInfo").first();
    QCOMPARE(request.fields, (QJsonObject{{"id", UserId}}));
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);
    QCOMPARE(centre->navigationItem()->rightBarButtonItem()->text(), QString("我要换店"));
}

void TestPersonCentreViewController::failedLoadOffersAnotherTry() {
    // A 500 reply must raise the timeout alert with tag 104. The record reply is restored before
    // that alert's button is pressed, so the retry it starts fills the fields, and exactly two
    // record requests are counted.
    m_fixture->backend().setReply("/mt/getSellerInfo", BackendReply::raw(500, "down"));
    PersonCentreViewController *centre = openCentre();
    QVERIFY(centre);
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("网络超时,请重试!"));
    QCOMPARE(alert->tag(), 104);
    m_fixture->backend().setReply("/mt/getSellerInfo", recordReply(record()));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QVERIFY(QTest::qWaitFor([centre] { return centre->personNameField()->text() == "王晓燕"; }, 5000));
    QCOMPARE(m_fixture->backend().requests("/mt/getSellerInfo").size(), 2);
}

void TestPersonCentreViewController::requiredIdNumber() {
    // The option with dicName "identity_person" and dicValue "1" makes the ID number required:
    // required() becomes 1, the caption gains a star, and saving with an empty ID stops at the ID
    // alert.
    const auto options = BackendReply::json(
        QJsonObject{{"result", "success"}, {"msg", R"([{"dicName":"identity_person","dicValue":"1"}])"}});
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions", options);
    m_fixture->backend().setReply("primaryRigisterController/checkRequiredOptions", options);
    PersonCentreViewController *centre = openCentre();
    QVERIFY(centre);
    QVERIFY(QTest::qWaitFor([centre] { return centre->required() == 1; }, 5000));
    QCOMPARE(centre->idCardNoLabel()->property("captionText").toString(), QString("* 身份证号码"));
    centre->personidField()->setText(QString());
    centre->SaveInfoAction();
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("请输入身份证号码!"));
}

void TestPersonCentreViewController::saveChecks_data() {
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QString>("title"); // of the alert
    QTest::addColumn<QString>("message");
    // Each row maps fields by object name to the text to set, with the alert title and message
    // expected. Unchanged fields with no code report success; a changed field without a six-digit
    // code asks for the code; the phone checks (length first, then the mobile form) and the name
    // check come before the code check, and an empty optional ID still reaches the code check.
    QTest::newRow("unchanged, no code") << QVariantMap{} << "保存成功"
                                        << "";
    QTest::newRow("only the ID, no code") << QVariantMap{{"personidField", "33010619900101123X"}} << "提示"
                                          << "请输入六位有效验证码!";
    QTest::newRow("phone of 10 digits") << QVariantMap{{"telnumField", "1380000000"}} << "提示"
                                        << "请输入手机号!";
    QTest::newRow("not a mobile number") << QVariantMap{{"telnumField", "12800000001"}} << "提示"
                                         << "手机号不正确!";
    QTest::newRow("no name") << QVariantMap{{"personNameField", ""}} << "提示"
                             << "请输入姓名!";
    QTest::newRow("empty ID while optional, no code") << QVariantMap{{"personidField", ""}} << "提示"
                                                      << "请输入六位有效验证码!";
}

void TestPersonCentreViewController::saveChecks() {
    QFETCH(QVariantMap, changes);
    QFETCH(QString, title);
    QFETCH(QString, message);
    PersonCentreViewController *centre = openCentre();
    QVERIFY(centre);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        centre->findChild<FilteredLineEdit *>(it.key())->setText(it.value().toString());
    centre->SaveInfoAction();
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), title);
    QCOMPARE(alert->message(), message);
    // Settling 50 ms gives a stray update request time to be recorded before checking that none
    // was sent, in every row, the success one included.
    AppHarness::settle(50);
    QVERIFY(m_fixture->backend().requests("/mt/updateSellerInfo").isEmpty());
    // Only the success alert leads on: pressing its button ends at the login screen.
    if (title == "保存成功") {
        QVERIFY(m_fixture->harness().pressAlertButton("确定"));
        m_fixture->harness().navigationController()->finishTransition();
        QTRY_COMPARE(m_fixture->harness().topViewController(), m_fixture->login());
    }
}

void TestPersonCentreViewController::saveSendsTheChangeAndEndsTheSession() {
    // Saving with an empty ID and a code sends id, mobile, name, an empty identity and the code,
    // and after the success alert the session ends: login on top and isLogin false.
    m_fixture->backend().setReply("/mt/updateSellerInfo",
                                  BackendReply::json(QJsonObject{{"result", "success"}}));
    PersonCentreViewController *centre = openCentre();
    QVERIFY(centre);
    centre->personidField()->setText(QString());
    centre->verificationCodeField()->setText("654321");
    centre->SaveInfoAction();
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("修改成功!"));
    QCOMPARE(m_fixture->backend().requests("/mt/updateSellerInfo").first().fields,
             (QJsonObject{{"id", UserId},
                          {"mobile", Phone},
                          {"name", "王晓燕"},
                          {"identity", ""},
                          {"checkCode", "654321"}}));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    m_fixture->harness().navigationController()->finishTransition();
    QTRY_COMPARE(m_fixture->harness().topViewController(), m_fixture->login());
    QCOMPARE(UserDefaults::standard().boolForKey("isLogin"), false);
}

void TestPersonCentreViewController::codeRequest_data() {
    QTest::addColumn<bool>("withMobile");
    QTest::newRow("record with a phone") << true;
    QTest::newRow("record without one") << false;
}

void TestPersonCentreViewController::codeRequest() {
    QFETCH(bool, withMobile);
    // Without "mobile" in the record the code request has no "oldPhone"; with it, oldPhone is the
    // record's phone while "phone" is the number typed.
    if (!withMobile)
        m_fixture->backend().setReply("/mt/getSellerInfo", recordReply(record({}, {"mobile"})));
    m_fixture->backend().setReply("/mt/psCode", BackendReply::json(QJsonObject{{"result", "success"}}));
    PersonCentreViewController *centre = openCentre();
    QVERIFY(centre);
    centre->telnumField()->setText("13900000001");
    QTest::mouseClick(centre->codeBtn(), Qt::LeftButton);
    // The countdown label changes on the click itself, before the request is seen, and starts at
    // 59 seconds.
    QCOMPARE(centre->codeLabel()->text(), QString("59秒后重新获取"));
    QVERIFY(QTest::qWaitFor([this] { return !m_fixture->backend().requests("/mt/psCode").isEmpty(); }, 5000));
    QJsonObject expected{{"phone", "13900000001"}};
    if (withMobile)
        expected.insert("oldPhone", Phone);
    QCOMPARE(m_fixture->backend().requests("/mt/psCode").first().fields, expected);
}

void TestPersonCentreViewController::storeChangeChecksThePhone() {
    ChangeTerminalViewController *change = openStoreChange();
    QVERIFY(change);
    // A ten-digit number is refused before any confirmation; an eleven-digit one gets the
    // confirmation, and cancelling it must send no store change.
    change->telTextField()->setText("1380000001");
    change->SubmitAction();
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("请填写正确的手机号码"));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    change->telTextField()->setText("13800000016");
    change->SubmitAction();
    alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("确定要换店?"));
    QCOMPARE(alert->message(), QString("换店之后将退回到登录页面重新登录"));
    QVERIFY(m_fixture->harness().pressAlertButton("取消"));
    AppHarness::settle(50);
    QVERIFY(m_fixture->backend().requests("/mt/exchangeShop").isEmpty());
}

// The user clicks into the new store's phone field, types, and clicks the screen beside the field: the
// editing ends and the keyboard bar goes, as a tap outside the field does on a phone.
void TestPersonCentreViewController::clickOutsideTheStoreChangeFieldEndsTheEditing() {
    ChangeTerminalViewController *change = openStoreChange();
    QVERIFY(change);
    QWindow *window = change->window()->windowHandle();
    QLineEdit *field = change->telTextField();
    AppHarness::settle(); // the centre's HUD has gone
    // The click goes to the window at the field's centre in window coordinates, so it passes
    // through the window's own event handling as a real click would.
    QTest::mouseClick(window, Qt::LeftButton, {}, field->mapTo(change->window(), field->rect().center()));
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "1380000");
    QTRY_VERIFY(KeyboardManager::shared().toolbar());
    // The point is the middle of the change screen; the comparison checks that it belongs to that
    // screen, so the second click lands on the screen and not on another widget of the window.
    const QPoint beside = change->mapTo(change->window(), QPoint(change->width() / 2, change->height() / 2));
    QCOMPARE(change->window()->childAt(beside) == change ||
                 change->isAncestorOf(change->window()->childAt(beside)),
             true);
    QTest::mouseClick(window, Qt::LeftButton, {}, beside);
    QTRY_VERIFY(!field->hasFocus());
    QTRY_VERIFY(!KeyboardManager::shared().toolbar());
    // Ending the editing keeps the text typed.
    QCOMPARE(field->text(), QString("1380000"));
}

void TestPersonCentreViewController::refusedStoreChangeStays() {
    // A "fail" result shows its msg once the confirmation is accepted; the screen stays on top and
    // the session is kept.
    m_fixture->backend().setReply(
        "/mt/exchangeShop", BackendReply::json(QJsonObject{{"result", "fail"}, {"msg", "您已在该门店"}}));
    ChangeTerminalViewController *change = openStoreChange();
    QVERIFY(change);
    change->telTextField()->setText("13800000011");
    change->SubmitAction();
    QVERIFY(m_fixture->harness().waitForAlert());
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("您已在该门店"));
    QCOMPARE(m_fixture->harness().topViewController(), change);
    QCOMPARE(UserDefaults::standard().boolForKey("isLogin"), true);
}

// While the change of store runs, back waits for it, as it waits for every change: Esc, Alt+Left and the
// bar's back button (which still takes a click under the HUD) leave nothing, and the user sees the change
// end.
void TestPersonCentreViewController::backWaitsForTheStoreChange() {
    m_fixture->backend().setReply("/mt/exchangeShop", BackendReply::json(QJsonObject{{"result", "success"}}));
    ChangeTerminalViewController *change = openStoreChange();
    QVERIFY(change);
    PhoneWindow *window = m_fixture->harness().window();
    change->telTextField()->setText("13800000016");
    change->SubmitAction();
    AlertView *confirmation = m_fixture->harness().waitForAlert();
    QVERIFY(confirmation);
    // No event loop runs from the press to the last back: the change is unanswered throughout.
    QVERIFY(confirmation->pressButton("确定"));
    // The HUD blocks touches while the request runs; Esc, Alt+Left and the back button are each
    // tried under it, and the change screen must still be on top afterwards.
    QVERIFY(m_fixture->harness().hud().blocksTouches);
    QWidget *focused = QApplication::focusWidget();
    // Esc goes to the focused widget when there is one, else to the window.
    QTest::keyClick(focused ? focused : window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    QVERIFY(window->shownBackButton());
    window->shownBackButton()->click();
    QCOMPARE(m_fixture->harness().topViewController(), change);

    // The reply is handled only once the event loop runs here: one store-change request and its
    // success alert, with the change screen still on top until that alert is answered.
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("更换成功,返回重新登录"));
    QCOMPARE(m_fixture->backend().requests("/mt/exchangeShop").size(), 1);
    QCOMPARE(m_fixture->harness().topViewController(), change);
}

void TestPersonCentreViewController::storeChangeSignsTheStreamOut() {
    Prosody server;
    // The stream is logged into the local server with the configured password: it authenticates
    // when its connected signal fires, and the QObject context ties that connection's lifetime to
    // this test.
    VENORA_START_PROSODY(server);
    const QString password = AppConfig::current().xmppPassword;
    QVERIFY2(server.registerAccount(Phone, password), qPrintable(server.errorString()));
    XmppStream *stream = XMPPManager::getInstance();
    stream->setHostName(server.host());
    stream->setHostPort(server.port());
    QVERIFY(stream->setMyJID(Phone, server.domain(), AppConfig::current().xmppResource));
    QSignalSpy authenticated(stream, &XmppStream::authenticated);
    QObject context;
    connect(stream, &XmppStream::connected, &context,
            [stream, password] { stream->authenticateWithPassword(password); });
    QVERIFY(stream->connectToServer());
    QVERIFY(authenticated.wait(10000));
    QVERIFY(XMPPManager::setPresence(stream, "0"));
    // Another device of the same account sees this one's presence.
    XmppPeer other(server.host(), server.port(), Phone, server.domain(), "other-device", password);
    QVERIFY(other.signIn());
    // The full JID, account@domain/resource, that the unavailable presence must come from.
    const QString ours = Phone + "@" + server.domain() + "/" + AppConfig::current().xmppResource;

    m_fixture->backend().setReply("/mt/exchangeShop", BackendReply::json(QJsonObject{{"result", "success"}}));
    ChangeTerminalViewController *change = openStoreChange();
    QVERIFY(change);
    change->telTextField()->setText("13800000016");
    change->SubmitAction();
    QVERIFY(m_fixture->harness().waitForAlert());
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("更换成功,返回重新登录"));
    // The store-change request carries the user id as "userid" and the new number as
    // "changeMobile".
    QCOMPARE(m_fixture->backend().requests("/mt/exchangeShop").first().fields,
             (QJsonObject{{"userid", UserId}, {"changeMobile", "13800000016"}}));
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));

    m_fixture->harness().navigationController()->finishTransition();
    QTRY_COMPARE(m_fixture->harness().topViewController(), m_fixture->login());
    QCOMPARE(UserDefaults::standard().boolForKey("isLogin"), false);
    // After the return to login the stream must reach Disconnected, and within 10 s the peer must
    // see an unavailable presence from ours.
    QTRY_COMPARE(stream->state(), XmppStream::State::Disconnected);
    const auto gone = other.waitFor(
        [&ours](const gloox::Tag &tag) {
            return tag.name() == "presence" && tag.findAttribute("type") == "unavailable" &&
                   QString::fromStdString(tag.findAttribute("from")) == ours;
        },
        10000);
    QVERIFY2(gone, "the other device saw this one go offline");
}

void TestPersonCentreViewController::requiredOptionsReachTheLogBounded() {
    const auto options = BackendReply::json(
        QJsonObject{{"result", "success"}, {"msg", QString(1024 * 1024, 'o') + "\nforged line"}});
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions", options);
    m_fixture->backend().setReply("primaryRigisterController/checkRequiredOptions", options);
    LogCapture log;
    QVERIFY(openCentre());
    QTRY_COMPARE(log.linesStartingWith("checkRequiredOptions=").size(), 1);
    const QString line = log.linesStartingWith("checkRequiredOptions=").first();
    QVERIFY(line.size() < 1024);
    QVERIFY(!line.contains('\n'));
    QVERIFY(line.contains("oooo"));
}

// QTEST_MAIN creates the application object and runs each private slot in turn, with init before
// and cleanup after each one.
QTEST_MAIN(TestPersonCentreViewController)
#include "tst_personcentreviewcontroller.moc"
