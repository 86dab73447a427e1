/*
 * Qt Test cases for UserInfoViewController, the profile form that loads required options on show
 * and submits shop details. Each test runs against a new AccountScreenFixture made in init, whose
 * fake backend answers requests with canned replies and records what was sent. showScreen sets the
 * session, queues the required-options reply, shows the screen and waits for that request.
 * fillValid then puts an acceptable value in every checked field, so a data row can clear just one
 * field and expect one alert or one request.
 */
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/Storyboard.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/account/profiles/UserInfoViewController.h"
#include "ui/shell/common/FormRows.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Builds the JSON array text sent as the msg of the checkRequiredOptions reply; the
// identity_terminal value decides whether the ID number is required, e.g. "1" gives required() ==
// 1 and a label that starts with "* ".
QString requiredOptions(const QString &identityTerminal) {
    return QStringLiteral(
               R"([{"dicName":"identity_person","dicValue":"1"},{"dicName":"identity_terminal","dicValue":"%1"}])")
        .arg(identityTerminal);
}

} // namespace

class TestUserInfoViewController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_fixture.reset(); }

    void captionsFollowTheKind_data();
    void captionsFollowTheKind();
    void checks_data();
    void checks();
    void requestByKind_data();
    void requestByKind();
    void requiredIdentity_data();
    void requiredIdentity();
    void successLeadsToTheHomePage();
    void refusalAndNetworkFailure_data();
    void refusalAndNetworkFailure();
    void aSecondSubmitWaitsForTheFirst();
    void backAsksFirst();

private:
    // The kind is passed to the session as text, e.g. type 4 becomes "4"; the 50 ms settle lets
    // the options reply reach the form before any assertion.
    UserInfoViewController *showScreen(int type, const QString &identityTerminal = QStringLiteral("0"));
    // The default path equals the licenceImg value that requestByKind expects in the request.
    void fillValid(const QString &path = QStringLiteral("/upload/licence/u1.png"));

    // Rebuilt in init and reset in cleanup, so every data row starts with an empty request log and
    // a fresh navigation stack.
    std::unique_ptr<AccountScreenFixture> m_fixture;
    // QPointer turns null if the screen is deleted, so a comparison with top() cannot touch a
    // freed object.
    QPointer<UserInfoViewController> m_screen;
};

void TestUserInfoViewController::init() {
    m_fixture = std::make_unique<AccountScreenFixture>();
    // Registers a scene under this identifier whose controller has the object name "home", which
    // successLeadsToTheHomePage checks after the alert button.
    AppHarness::registerStandInScene("homepagesid", "home");
}

UserInfoViewController *TestUserInfoViewController::showScreen(int type, const QString &identityTerminal) {
    m_fixture->setSession("2", QString::number(type));
    m_fixture->backend().setReply(
        "/primaryRigisterController/checkRequiredOptions",
        AccountScreenFixture::reply("success", {{"msg", requiredOptions(identityTerminal)}}));
    // Created before show so the checkRequiredOptions request is issued by the screen itself once
    // it appears.
    m_screen = new UserInfoViewController;
    m_fixture->show(m_screen);
    m_fixture->waitForRequest("/primaryRigisterController/checkRequiredOptions");
    AppHarness::settle(50);
    return m_screen;
}

void TestUserInfoViewController::fillValid(const QString &path) {
    m_screen->addressField()->setText("延安路256号");
    m_screen->photo()->setServiceImagePath(path);
    m_screen->taxIdField()->setText("330106123456789");
    m_screen->drugjingyingsField()->setText("浙AA5710003");
    m_screen->dugCorporationField()->setText("330106198001010003");
    m_screen->monopolyField()->setText("周明");
}

void TestUserInfoViewController::captionsFollowTheKind_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("drugRow");
    const QString store = "* 单体药店标准名称:";
    const QString licence = "* 营业执照号:";
    const QString photo = "* 营业执照照片:";
    // Kinds 1, 3 and 7 share the store captions, but only 1 to 3 show the drug licence row; kinds
    // 4, 5 and 9 switch to the medical licence captions.
    QTest::newRow("1") << 1 << store << licence << photo << "单体药店法人或负责人身份证号:" << true;
    QTest::newRow("2") << 2 << "* 连锁总部标准名称:" << licence << photo
                       << "连锁总部法人或负责人身份证号:" << true;
    QTest::newRow("3") << 3 << store << licence << photo << "连锁门店负责人身份证号:" << true;
    QTest::newRow("4") << 4 << "* 乡镇卫生院标准名称:"
                       << "* 医疗机构执业许可证号:"
                       << "* 医疗机构执业许可证照片:"
                       << "乡镇卫生院法人或负责人身份证号:" << false;
    QTest::newRow("5") << 5 << "* 村卫生室标准名称:"
                       << "* 医疗机构执业许可证号:"
                       << "* 医疗机构执业许可证照片:"
                       << "村卫生室负责人身份证号:" << false;
    QTest::newRow("9") << 9 << "* 医疗机构标准名称:"
                       << "* 医疗机构执业许可证号:"
                       << "* 医疗机构执业许可证照片:"
                       << "医疗机构负责人身份证号:" << false;
    QTest::newRow("7") << 7 << store << licence << photo << "单体药店法人或负责人身份证号:" << false;
}

void TestUserInfoViewController::captionsFollowTheKind() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, licence);
    QFETCH(QString, photo);
    QFETCH(QString, identity);
    QFETCH(bool, drugRow);
    showScreen(type);
    QCOMPARE(m_screen->title(), QString("完善资料"));
    QCOMPARE(m_screen->type(), type);
    QCOMPARE(FormRows::plainText(m_screen->drugStoreLabel()), name);
    QCOMPARE(FormRows::plainText(m_screen->businessLicenseLabel()), licence);
    QCOMPARE(FormRows::plainText(m_screen->imageInfoLabel()), photo);
    QCOMPARE(FormRows::plainText(m_screen->legalPersonIdentifierCodeLabel()), identity);
    QCOMPARE(m_screen->drugjingyingsRow()->isVisible(), drugRow);
    // Only kind 4 has its placeholder checked.
    if (type == 4)
        QCOMPARE(m_screen->businessLicenseField()->placeholderText(), QString(" 医疗机构执业许可证号"));
    // What the request does not send cannot be typed.
    QVERIFY(m_screen->drugStoreField()->isReadOnly());
    QVERIFY(m_screen->businessLicenseField()->isReadOnly());
    QVERIFY(m_screen->organizationIdField()->isReadOnly());
}

// An empty alert means the form must pass and send fillShopInfo; "both" clears the ID and manager
// fields together.
void TestUserInfoViewController::checks_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("required");
    QTest::addColumn<QString>("clear"); // the field left empty
    QTest::addColumn<QString>("alert"); // empty: sent
    QTest::newRow("address") << 1 << "0"
                             << "addressField"
                             << "请填写详细地址!";
    QTest::newRow("no upload") << 1 << "0"
                               << "photo"
                               << "请上传营业执照照片!";
    QTest::newRow("tax id") << 1 << "0"
                            << "taxIdField"
                            << "请填写税务登记证号!";
    QTest::newRow("drug licence of a drugstore") << 3 << "0"
                                                 << "drugjingyingsField"
                                                 << "请填写药品经营许可证号!";
    // Kind 4 hides the drug licence row, so leaving it empty still sends the request.
    QTest::newRow("drug licence of a health centre") << 4 << "0"
                                                     << "drugjingyingsField"
                                                     << "";
    // With the ID not required, an empty ID and an empty manager together are accepted.
    QTest::newRow("id optional, manager empty") << 1 << "0"
                                                << "both"
                                                << "";
    QTest::newRow("id required") << 1 << "1"
                                 << "dugCorporationField"
                                 << "请输入身份证号码!";
    // A typed ID (from fillValid) without a manager is refused whether or not the ID is required.
    QTest::newRow("id typed, no manager") << 1 << "0"
                                          << "monopolyField"
                                          << "请填写专管经理或专营商业务员姓名!";
    QTest::newRow("id typed, no manager, required") << 1 << "1"
                                                    << "monopolyField"
                                                    << "请填写专管经理或专营商业务员姓名!";
}

void TestUserInfoViewController::checks() {
    QFETCH(int, type);
    QFETCH(QString, required);
    QFETCH(QString, clear);
    QFETCH(QString, alert);
    // A failing reply keeps the screen open; these rows only care whether the request was sent.
    m_fixture->backend().setReply("/mt/fillShopInfo", AccountScreenFixture::reply("fail", {{"msg", "x"}}));
    showScreen(type, required);
    fillValid();
    // The photo is no line edit and is cleared through its image path; the other names are looked
    // up with findChild, so each field's objectName must equal the column value.
    if (clear == QLatin1String("photo")) {
        m_screen->photo()->setServiceImagePath(QString());
    } else if (clear == QLatin1String("both")) {
        m_screen->dugCorporationField()->clear();
        m_screen->monopolyField()->clear();
    } else {
        m_screen->findChild<QLineEdit *>(clear)->clear();
    }
    // Drops the checkRequiredOptions request so only what the save button causes is counted.
    m_fixture->backend().clearRequests();
    m_screen->saveBtn()->click();
    if (!alert.isEmpty()) {
        QCOMPARE(m_fixture->alertText(), alert);
        // Waits before checking the log so a late request would still be seen.
        AppHarness::settle(50);
        QVERIFY(m_fixture->backend().requests("/mt/fillShopInfo").isEmpty());
        return;
    }
    const RecordedRequest request = m_fixture->waitForRequest("/mt/fillShopInfo");
    // When both are left empty they go out as empty strings, not as missing keys.
    if (clear == QLatin1String("both")) {
        QCOMPARE(request.fields.value("entityIdentity").toString(), QString());
        QCOMPARE(request.fields.value("monopolizeManager").toString(), QString());
    }
}

void TestUserInfoViewController::requestByKind_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("sendsDrugLicence");
    // Only kinds 1 to 3 send the drug licence, e.g. type 4 gives false.
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        QTest::newRow(QByteArray::number(type).constData()) << type << (type <= 3);
}

void TestUserInfoViewController::requestByKind() {
    QFETCH(int, type);
    QFETCH(bool, sendsDrugLicence);
    m_fixture->backend().setReply("/mt/fillShopInfo", AccountScreenFixture::reply("fail", {{"msg", "x"}}));
    showScreen(type);
    fillValid();
    // The read-only name is set in code to show it still never reaches the request, since expected
    // has no key for it.
    m_screen->drugStoreField()->setText("不发送的名称");
    m_screen->saveBtn()->click();
    const RecordedRequest request = m_fixture->waitForRequest("/mt/fillShopInfo");
    // The submission must use the LoginBefore signing variant.
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginBefore);
    QCOMPARE(request.fields.contains("businessLicence"), sendsDrugLicence);
    QJsonObject expected{{"id", AccountScreenFixture::UserId},     {"shopAddress", "延安路256号"},
                         {"licenceImg", "/upload/licence/u1.png"}, {"taxId", "330106123456789"},
                         {"entityIdentity", "330106198001010003"}, {"monopolizeManager", "周明"}};
    if (sendsDrugLicence)
        expected.insert("businessLicence", "浙AA5710003");
    // Comparing the whole object proves no extra keys are sent.
    QCOMPARE(request.fields, expected);
}

void TestUserInfoViewController::requiredIdentity_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<int>("required");
    QTest::newRow("required") << "success" << requiredOptions("1") << 1;
    QTest::newRow("optional") << "success" << requiredOptions("0") << 0;
    // A failed reply leaves required at 0 even though the list asks for "1".
    QTest::newRow("fail") << "fail" << requiredOptions("1") << 0;
    // A single object instead of an array also leaves required at 0.
    QTest::newRow("not a list") << "success"
                                << "{\"dicName\":\"identity_terminal\"}" << 0;
}

void TestUserInfoViewController::requiredIdentity() {
    QFETCH(QString, result);
    QFETCH(QString, msg);
    QFETCH(int, required);
    // Built by hand instead of showScreen because the options reply differs per row.
    m_fixture->setSession("2", "1");
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions",
                                  AccountScreenFixture::reply(result, {{"msg", msg}}));
    m_screen = new UserInfoViewController;
    m_fixture->show(m_screen);
    m_fixture->waitForRequest("/primaryRigisterController/checkRequiredOptions");
    AppHarness::settle(50);
    // QTRY gives the reply time to be applied if it arrives after the settle.
    QTRY_COMPARE(m_screen->required(), required);
    QCOMPARE(FormRows::plainText(m_screen->legalPersonIdentifierCodeLabel()),
             QString(required ? "* 单体药店法人或负责人身份证号:" : "单体药店法人或负责人身份证号:"));
}

void TestUserInfoViewController::successLeadsToTheHomePage() {
    // The 50 ms delay keeps the reply pending long enough to see the progress HUD first.
    m_fixture->backend().setReply("/mt/fillShopInfo", AccountScreenFixture::reply("success").delayed(50));
    showScreen(1);
    fillValid();
    m_screen->saveBtn()->click();
    QCOMPARE(m_fixture->harness().hud().status, QString("上传中..."));
    QVERIFY(m_fixture->harness().hud().blocksTouches);
    AlertView *alert = m_fixture->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("信息补全成功"));
    QCOMPARE(alert->buttonTitles(), QStringList{"进入主页"});
    QVERIFY(m_fixture->harness().pressAlertButton("进入主页"));
    ViewController *home = m_fixture->top();
    QCOMPARE(home->objectName(), QString("home"));
    QCOMPARE(home->property("isQuick").toString(), QString("1"));
    // After going to the home page the stack holds three controllers.
    QCOMPARE(m_fixture->harness().navigationController()->viewControllers().size(), 3);
}

void TestUserInfoViewController::refusalAndNetworkFailure_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("hud");
    // A refused reply shows the server msg, while status 500 shows the fixed network message; in
    // both cases the form stays on top.
    QTest::newRow("refused") << 200 << "请上传营业执照照片";
    QTest::newRow("network") << 500 << "网络异常,请重试!";
}

void TestUserInfoViewController::refusalAndNetworkFailure() {
    QFETCH(int, status);
    QFETCH(QString, hud);
    m_fixture->backend().setReply("/mt/fillShopInfo",
                                  status == 200 ? AccountScreenFixture::reply("fail", {{"msg", hud}})
                                                : FakeBackend::Reply::raw(status, ""));
    showScreen(1);
    fillValid();
    m_screen->saveBtn()->click();
    QTRY_COMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(m_fixture->harness().hud().status, hud);
    QCOMPARE(m_fixture->top(), m_screen.data());
}

void TestUserInfoViewController::aSecondSubmitWaitsForTheFirst() {
    // The required options come late and take the shared HUD away while the details are still being sent.
    m_fixture->setSession("2", "1");
    m_fixture->backend().setReply(
        "/primaryRigisterController/checkRequiredOptions",
        AccountScreenFixture::reply("success", {{"msg", requiredOptions("0")}}).delayed(700));
    m_fixture->backend().setReply("/mt/fillShopInfo",
                                  AccountScreenFixture::reply("fail", {{"msg", "请稍后再试"}}).delayed(1500));
    m_screen = new UserInfoViewController;
    m_fixture->show(m_screen);
    // Filled before the options arrive, so the first submit happens with the default required
    // value.
    fillValid();
    m_screen->saveBtn()->click();
    m_fixture->waitForRequest("/mt/fillShopInfo");
    // Waits until the options reply has hidden the HUD, leaving the save button free to be clicked
    // again.
    QTRY_VERIFY(!m_fixture->harness().hud().showing);
    // This click falls while the first request is pending and must not start another one.
    m_screen->saveBtn()->click();
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("请稍后再试"));
    QCOMPARE(m_fixture->backend().requests("/mt/fillShopInfo").size(), 1);
    // Once the first reply is shown, the button is enabled again.
    QVERIFY(m_screen->saveBtn()->isEnabled());
}

// Cancel keeps the form on top; confirm goes back to the login controller held by the fixture.
void TestUserInfoViewController::backAsksFirst() {
    showScreen(1);
    m_screen->backButtonPressed();
    AlertView *alert = m_fixture->harness().visibleAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("确定返回吗?"));
    QVERIFY(m_fixture->harness().pressAlertButton("取消"));
    QCOMPARE(m_fixture->top(), m_screen.data());
    m_screen->backButtonPressed();
    QVERIFY(m_fixture->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_fixture->top(), m_fixture->login());
}

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestUserInfoViewController)
#include "tst_userinfoviewcontroller.moc"
