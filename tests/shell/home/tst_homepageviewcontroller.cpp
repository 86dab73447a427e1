#include "core/AppConfig.h"
#include "core/UnreadCount.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/PopupView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "store/DatabaseUtil.h"
#include "store/DatabaseWorker.h"
#include "tests/support/app/LogCapture.h"
#include "tests/support/launch/LaunchedApp.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"
#include "ui/shell/common/BoutiqueView.h"
#include "ui/shell/home/HomePageViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

const QString UserId = QStringLiteral("7");
const QString Phone = QStringLiteral("13800000001");

// The home page opens a stand-in for each of these; its object name is the segue that opened it.
const QStringList Segues{"to_learn",     "to_percentre_new",     "to_ter1percentre_new",
                         "to_doorshop",  "to_ter2percentre_new", "to_yitihua",
                         "to_intergral", "to_information",       "to_set",
                         "to_tset",      "to_scancode",          "to_integralshop"};

QString jsonText(const QJsonValue &value) {
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// A count of the account logged in, newer than every one before it.
void setUnreadCount(int count) {
    QVERIFY(UnreadCount::instance().apply({Phone, count, UnreadCount::takeSequence()}));
}

// The page's own count has been read and has landed.
void waitForCounts() {
    DatabaseWorker::shared().waitForDone();
    AppHarness::settle();
}

QJsonArray twoFranchisees() {
    return QJsonArray{QJsonObject{{"id", 31}, {"realname", "华东医药"}},
                      QJsonObject{{"id", 32}, {"realname", "<b>南方</b>医药"}}};
}

FakeBackend::Reply reply(const QString &result, const QJsonValue &msg) {
    QJsonObject object{{"result", result}};
    if (!msg.isUndefined())
        object.insert("msg", msg);
    return FakeBackend::Reply::json(object);
}

} // namespace

class TestHomePageViewController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void personalCentreRouting_data();
    void personalCentreRouting();
    void tilesRouteByAccountKind_data();
    void tilesRouteByAccountKind();
    void quickStartOpensTheScanScreenAtOnce_data();
    void quickStartOpensTheScanScreenAtOnce();
    void firstAppearanceWritesTheDefaults();

    void distributorPreCheck_data();
    void distributorPreCheck();
    void preCheckNetworkFailure_data();
    void preCheckNetworkFailure();
    void licencePreCheck_data();
    void licencePreCheck();
    void missingLicenceAlertLeadsToThePersonalCentre();

    void franchiseePopupOnlyForErrorWithAList_data();
    void franchiseePopupOnlyForErrorWithAList();
    void confirmWithoutChoiceSendsNothing();
    void failedChangeShowsTheListAgain();
    void successfulChangeAsksForANewLogin();

    void badgeCountsUnreadMessages();
    void badgeFollowsTheCount_data();
    void badgeFollowsTheCount();
    void badgeShowsTheWholeCount_data();
    void badgeShowsTheWholeCount();
    void countArrivingAfterThePageWentIsDropped();

    void conflictOnTheRealServerReturnsToLogin();
    void franchiseeReplyReachesTheLogBounded();

private:
    void setSession(int userType, int type);
    // The login stand-in at the root and the home page pushed over it, loaded and shown.
    HomePageViewController *showHomePage(const QString &isQuick = QStringLiteral("1"));
    // The same without running events.
    HomePageViewController *pushHomePage(const QString &isQuick = QStringLiteral("1"));
    BoutiqueView *waitForPopup() const;

    std::unique_ptr<LaunchedApp> m_app;
    QPointer<ViewController> m_login;
    QPointer<HomePageViewController> m_page;
};

void TestHomePageViewController::initTestCase() {
    LaunchedApp::assumeWiFi();
}

void TestHomePageViewController::init() {
    m_app = std::make_unique<LaunchedApp>(0.05); // HUD delays and fades shrunk
    m_app->harness().config().xmppTls = false;
    QVERIFY(m_app->launch(5000));

    Storyboard::main().clear();
    AppHarness::registerStandInSegues(Segues);
    AppHarness::registerStandInScene("scancodesid", "scancodesid");
    setSession(2, 1);
}

void TestHomePageViewController::cleanup() {
    delete m_page;
    m_app.reset();
}

void TestHomePageViewController::setSession(int userType, int type) {
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue("userId", UserId);
    defaults.setValue("username", Phone);
    UnreadCount::instance().beginSession(Phone);
    defaults.setValue("userType", QString::number(userType));
    defaults.setValue("type", QString::number(type));
    defaults.setValue("FristLaunch", true);
}

HomePageViewController *TestHomePageViewController::showHomePage(const QString &isQuick) {
    pushHomePage(isQuick);
    AppHarness::settle();
    return m_page;
}

HomePageViewController *TestHomePageViewController::pushHomePage(const QString &isQuick) {
    auto *login = new ViewController;
    login->setObjectName("login");
    m_login = login;
    m_app->harness().setRoot(login);
    m_page = new HomePageViewController;
    m_page->setProperty("isQuick", isQuick);
    m_app->harness().navigationController()->pushViewController(m_page, false);
    return m_page;
}

BoutiqueView *TestHomePageViewController::waitForPopup() const {
    (void)QTest::qWaitFor(
        [this] { return m_page && m_page->boutiqueView() && m_page->boutiqueView()->isShown(); }, 5000);
    return m_page ? m_page->boutiqueView() : nullptr;
}

void TestHomePageViewController::personalCentreRouting_data() {
    QTest::addColumn<int>("userType");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("segue");
    QTest::newRow("shop assistant") << 1 << 3 << "to_percentre_new";
    QTest::newRow("single drugstore") << 2 << 1 << "to_ter1percentre_new";
    QTest::newRow("chain headquarters") << 2 << 2 << "to_ter1percentre_new";
    QTest::newRow("chain store") << 2 << 3 << "to_doorshop";
    QTest::newRow("township health centre") << 2 << 4 << "to_ter2percentre_new";
    QTest::newRow("village health room") << 2 << 5 << "to_yitihua";
    QTest::newRow("other medical institution") << 2 << 9 << "to_ter2percentre_new";
    QTest::newRow("type 6") << 2 << 6 << "";
    QTest::newRow("type 7") << 2 << 7 << "";
    QTest::newRow("type 8") << 2 << 8 << "";
    QTest::newRow("no type") << 0 << 0 << "";
}

void TestHomePageViewController::personalCentreRouting() {
    QFETCH(int, userType);
    QFETCH(int, type);
    QFETCH(QString, segue);
    QCOMPARE(HomePageViewController::personalCentreSegue(userType, type), segue);

    setSession(userType, type);
    HomePageViewController *page = showHomePage();
    page->percentreBtn()->click();
    QCOMPARE(m_app->harness().topName(), segue.isEmpty() ? page->objectName() : segue);
}

void TestHomePageViewController::tilesRouteByAccountKind_data() {
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("segue");
    for (int userType : {1, 2}) {
        const QByteArray kind = userType == 1 ? "assistant " : "terminal ";
        QTest::newRow((kind + "learning").constData()) << userType << "learnBtn"
                                                       << "to_learn";
        QTest::newRow((kind + "points").constData()) << userType << "integralBtn"
                                                     << "to_intergral";
        QTest::newRow((kind + "messages").constData()) << userType << "informationBtn"
                                                       << "to_information";
        QTest::newRow((kind + "settings").constData())
            << userType << "settingBtn" << (userType == 1 ? "to_set" : "to_tset");
    }
}

void TestHomePageViewController::tilesRouteByAccountKind() {
    QFETCH(int, userType);
    QFETCH(QString, tile);
    QFETCH(QString, segue);
    setSession(userType, 1);
    HomePageViewController *page = showHomePage();
    page->findChild<QPushButton *>(tile)->click();
    QCOMPARE(m_app->harness().topName(), segue);
    if (segue == QLatin1String("to_intergral"))
        QCOMPARE(m_app->harness().topViewController()->property("isPer").toString(),
                 QString::number(userType));
}

void TestHomePageViewController::quickStartOpensTheScanScreenAtOnce_data() {
    QTest::addColumn<QString>("isQuick");
    QTest::addColumn<QString>("top");
    QTest::newRow("0") << "0"
                       << "scancodesid";
    QTest::newRow("1") << "1"
                       << "";
}

void TestHomePageViewController::quickStartOpensTheScanScreenAtOnce() {
    QFETCH(QString, isQuick);
    QFETCH(QString, top);
    setSession(1, 0);
    HomePageViewController *page = showHomePage(isQuick);
    QCOMPARE(m_app->harness().topName(), top.isEmpty() ? page->objectName() : top);
    QCOMPARE(m_app->harness().navigationController()->viewControllers().size(), top.isEmpty() ? 2 : 3);
}

void TestHomePageViewController::firstAppearanceWritesTheDefaults() {
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue("FristLaunch", false);
    defaults.setValue("banlance", "120");
    HomePageViewController *page = showHomePage();
    QVERIFY(m_app->harness().navigationController()->isNavigationBarHidden());
    QCOMPARE(defaults.value("banlance"), QVariant("0"));
    QCOMPARE(defaults.value("FristLaunch"), QVariant(true));
    QCOMPARE(defaults.value("isVoice"), QVariant(true));

    // Later appearances leave what the user has since changed.
    defaults.setValue("banlance", "120");
    defaults.setValue("isVoice", false);
    page->learnBtn()->click();
    QVERIFY(!m_app->harness().navigationController()->isNavigationBarHidden());
    m_app->harness().navigationController()->popViewController(false);
    AppHarness::settle();
    QVERIFY(m_app->harness().navigationController()->isNavigationBarHidden());
    QCOMPARE(defaults.value("banlance"), QVariant("120"));
    QCOMPARE(defaults.value("isVoice"), QVariant(false));
}

void TestHomePageViewController::distributorPreCheck_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QJsonValue>("msg");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("alert");
    QTest::newRow("success, empty msg") << "success" << QJsonValue("") << "to_scancode"
                                        << "";
    QTest::newRow("success, no msg") << "success" << QJsonValue(QJsonValue::Undefined) << "to_scancode"
                                     << "";
    QTest::newRow("success, null msg") << "success" << QJsonValue(QJsonValue::Null) << "to_scancode"
                                       << "";
    QTest::newRow("success with text") << "success" << QJsonValue("<b>经销商已停用</b>") << ""
                                       << "<b>经销商已停用</b>";
    QTest::newRow("success with a list") << "success" << QJsonValue(QJsonArray{"停用"}) << ""
                                         << R"(["停用"])";
    QTest::newRow("success with an object") << "success" << QJsonValue(QJsonObject{{"a", 1}}) << ""
                                            << R"({"a":1})";
    QTest::newRow("success with a number") << "success" << QJsonValue(0) << ""
                                           << "0";
    QTest::newRow("fail") << "fail" << QJsonValue("") << ""
                          << "";
    QTest::newRow("fail with text") << "fail" << QJsonValue("错误") << ""
                                    << "";
}

void TestHomePageViewController::distributorPreCheck() {
    QFETCH(QString, result);
    QFETCH(QJsonValue, msg);
    QFETCH(QString, top);
    QFETCH(QString, alert);
    setSession(1, 0);
    m_app->backend().setReply("/mt/api/franchisees", reply(result, msg).delayed(50));
    HomePageViewController *page = showHomePage();
    page->scancodeBtn()->click();
    AppHarness::Hud hud = m_app->harness().hud();
    QVERIFY(hud.showing && hud.blocksTouches);
    QCOMPARE(hud.status, QString("加载中..."));

    QTRY_COMPARE(m_app->backend().requests("/mt/api/franchisees").size(), 1);
    const RecordedRequest request = m_app->backend().requests("/mt/api/franchisees").first();
    QCOMPARE(request.envelopeField, QString("parma"));
    QCOMPARE(request.fields.value("userid").toString(), UserId);
    QVERIFY(request.signValid());
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);

    QTRY_VERIFY(!m_app->harness().hud().showing);
    AppHarness::settle(20);
    QCOMPARE(m_app->harness().topName(), top.isEmpty() ? page->objectName() : top);
    AlertView *shown = m_app->harness().visibleAlert();
    QCOMPARE(shown ? shown->message() : QString(), alert);
}

void TestHomePageViewController::preCheckNetworkFailure_data() {
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("distributor") << 1 << "/mt/api/franchisees"
                                 << "网络异常,请重试!";
    QTest::newRow("licence") << 2 << "/mt/getShopInfo"
                             << "网路异常,请重试!";
}

void TestHomePageViewController::preCheckNetworkFailure() {
    QFETCH(int, userType);
    QFETCH(QString, path);
    QFETCH(QString, error);
    setSession(userType, 1);
    m_app->backend().setReply(path, FakeBackend::Reply::raw(500, "down"));
    HomePageViewController *page = showHomePage();
    page->scancodeBtn()->click();
    QTRY_COMPARE(m_app->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(m_app->harness().hud().status, error);
    QCOMPARE(m_app->harness().topName(), page->objectName());
    QVERIFY(!m_app->harness().visibleAlert());
}

void TestHomePageViewController::licencePreCheck_data() {
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<bool>("toMall");
    const auto record = [](const QJsonObject &object) { return QJsonValue(jsonText(object)); };
    QTest::newRow("missing") << record({{"shopName", "仁和药房"}}) << false;
    QTest::newRow("empty") << record({{"licenceImg", ""}}) << false;
    QTest::newRow("ends in slash") << record({{"licenceImg", "upload/licence/"}}) << false;
    QTest::newRow("null") << record({{"licenceImg", QJsonValue::Null}}) << false;
    QTest::newRow("valid") << record({{"licenceImg", "upload/licence/7.png"}}) << true;
    QTest::newRow("result not a record") << QJsonValue("fail") << false;
}

void TestHomePageViewController::licencePreCheck() {
    QFETCH(QJsonValue, result);
    QFETCH(bool, toMall);
    m_app->backend().setReply("/mt/getShopInfo", FakeBackend::Reply::json(QJsonObject{{"result", result}}));
    HomePageViewController *page = showHomePage();
    QCOMPARE(page->isPer(), 2);
    page->scancodeBtn()->click();
    QCOMPARE(m_app->harness().hud().status, QString("加载中..."));
    QTRY_COMPARE(m_app->backend().requests("/mt/getShopInfo").size(), 1);
    const RecordedRequest request = m_app->backend().requests("/mt/getShopInfo").first();
    QCOMPARE(request.envelopeField, QString("parm"));
    QCOMPARE(request.fields.value("id").toString(), UserId);
    QVERIFY(request.signValid());

    if (toMall) {
        QTRY_COMPARE(m_app->harness().topName(), QString("to_integralshop"));
        QVERIFY(!m_app->harness().visibleAlert());
    } else {
        AlertView *alert = m_app->harness().waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString("没有上传营业执照照片，请先上传执照照片"));
        QCOMPARE(alert->tag(), 401);
        QCOMPARE(alert->buttonTitles(), QStringList({"取消", "确定"}));
        QVERIFY(m_app->harness().pressAlertButton("取消"));
        QCOMPARE(m_app->harness().topName(), page->objectName());
    }
    QVERIFY(!m_app->harness().hud().showing);
}

void TestHomePageViewController::missingLicenceAlertLeadsToThePersonalCentre() {
    setSession(2, 3);
    m_app->backend().setReply("/mt/getShopInfo", FakeBackend::Reply::json(QJsonObject{
                                                     {"result", jsonText(QJsonObject{{"licenceImg", ""}})}}));
    HomePageViewController *page = showHomePage();
    page->scancodeBtn()->click();
    QVERIFY(m_app->harness().waitForAlert());
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    QCOMPARE(m_app->harness().topName(), QString("to_doorshop"));
}

void TestHomePageViewController::franchiseePopupOnlyForErrorWithAList_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QJsonValue>("msg");
    QTest::addColumn<bool>("offered");
    QTest::newRow("error with a list") << "error" << QJsonValue(jsonText(twoFranchisees())) << true;
    QTest::newRow("error with an empty list") << "error" << QJsonValue("[]") << false;
    QTest::newRow("success with a list") << "success" << QJsonValue(jsonText(twoFranchisees())) << false;
    QTest::newRow("fail with a list") << "fail" << QJsonValue(jsonText(twoFranchisees())) << false;
    QTest::newRow("error with plain text") << "error" << QJsonValue("请选择专营商") << false;
    QTest::newRow("error with a list of numbers") << "error" << QJsonValue("[1,2]") << false;
    QTest::newRow("error with an object") << "error" << QJsonValue(R"({"id":1})") << false;
    QTest::newRow("error without msg") << "error" << QJsonValue(QJsonValue::Undefined) << false;
}

void TestHomePageViewController::franchiseePopupOnlyForErrorWithAList() {
    QFETCH(QString, result);
    QFETCH(QJsonValue, msg);
    QFETCH(bool, offered);
    m_app->backend().setReply("/mt/existShopFranchisees", reply(result, msg));
    HomePageViewController *page = showHomePage();
    QTRY_COMPARE(m_app->backend().requests("/mt/existShopFranchisees").size(), 1);
    const RecordedRequest request = m_app->backend().requests("/mt/existShopFranchisees").first();
    QCOMPARE(request.envelopeField, QString("parm"));
    QCOMPARE(request.fields.value("userid").toString(), UserId);

    if (!offered) {
        AppHarness::settle(50);
        QVERIFY(!page->boutiqueView() || !page->boutiqueView()->isShown());
        return;
    }
    BoutiqueView *popup = waitForPopup();
    QVERIFY(popup && popup->isShown() && popup->isInWindow());
    QCOMPARE(popup->titleLabel()->text(), QString("选择专营商"));
    QCOMPARE(popup->textfield1()->text(), QString("请选择专营商"));
    QCOMPARE(popup->tableView()->count(), 2);
    QCOMPARE(popup->tableView()->item(1)->text(), QString("<b>南方</b>医药"));
    QVERIFY(!popup->tableView()->isVisible());
    QCOMPARE(popup->boutiqueDelegate(), static_cast<BoutiqueDelegate *>(page));
}

void TestHomePageViewController::confirmWithoutChoiceSendsNothing() {
    m_app->backend().setReply("/mt/existShopFranchisees", reply("error", jsonText(twoFranchisees())));
    m_app->backend().setReply("/mt/changeFranchisees", reply("success", ""));
    showHomePage();
    BoutiqueView *popup = waitForPopup();
    QVERIFY(popup);
    popup->confirmButton()->click();
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requests("/mt/changeFranchisees").size(), 0);
    QVERIFY(popup->isShown());
}

void TestHomePageViewController::failedChangeShowsTheListAgain() {
    int offers = 0;
    m_app->backend().setHandler("/mt/existShopFranchisees", [&offers](const RecordedRequest &) {
        ++offers;
        QJsonArray list = twoFranchisees();
        if (offers > 1)
            list.append(QJsonObject{{"id", 33}, {"realname", "新增医药"}});
        return reply("error", jsonText(list));
    });
    m_app->backend().setReply("/mt/changeFranchisees", reply("fail", "该专营商不可选"));
    showHomePage();
    BoutiqueView *popup = waitForPopup();
    QVERIFY(popup);

    popup->menuButton()->click();
    QVERIFY(popup->tableView()->isVisible());
    QTest::mouseClick(popup->tableView()->viewport(), Qt::LeftButton, {},
                      popup->tableView()->visualItemRect(popup->tableView()->item(1)).center());
    QCOMPARE(popup->textfield1()->text(), QString("<b>南方</b>医药"));
    QVERIFY(!popup->tableView()->isVisible());
    popup->confirmButton()->click();
    QCOMPARE(m_app->harness().hud().status, QString("加载中..."));

    AlertView *alert = m_app->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("该专营商不可选"));
    const RecordedRequest change = m_app->backend().requests("/mt/changeFranchisees").first();
    QCOMPARE(change.fields.value("userid").toString(), UserId);
    QCOMPARE(change.fields.value("franchiseesId").toInt(), 32);
    QVERIFY(change.signValid());

    // The list is asked for again and offered again, shown, with the prompt and the fresh entries.
    QTRY_COMPARE(offers, 2);
    QTRY_COMPARE(popup->tableView()->count(), 3);
    AppHarness::settle(50);
    QVERIFY(popup->isShown());
    QVERIFY(popup->isInWindow());
    QCOMPARE(popup->textfield1()->text(), QString("请选择专营商"));
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    QCOMPARE(m_app->harness().topName(), m_page->objectName());
}

void TestHomePageViewController::successfulChangeAsksForANewLogin() {
    m_app->backend().setReply("/mt/existShopFranchisees", reply("error", jsonText(twoFranchisees())));
    m_app->backend().setReply("/mt/changeFranchisees", reply("success", ""));
    showHomePage();
    BoutiqueView *popup = waitForPopup();
    QVERIFY(popup);
    popup->selectRow(0);
    popup->confirmButton()->click();

    AlertView *alert = m_app->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("提示"));
    QCOMPARE(alert->message(), QString("专营商更改成功，请重新登录!"));
    QCOMPARE(alert->tag(), 101);
    QCOMPARE(m_app->backend().requests("/mt/changeFranchisees").first().fields.value("franchiseesId").toInt(),
             31);
    QVERIFY(!popup->isShown());
    QTRY_VERIFY(!popup->isInWindow());
    QCOMPARE(m_app->backend().requests("/mt/existShopFranchisees").size(), 1);

    QVERIFY(m_app->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_app->harness().topName(), QString("login"));
}

void TestHomePageViewController::badgeCountsUnreadMessages() {
    DatabaseUtil database;
    for (int i = 0; i < 3; ++i) {
        OfMessage message;
        message.msgtitle = QStringLiteral("积分到账");
        message.type = 1 + i;
        message.username = Phone;
        database.InsertMsg(message);
    }
    OfMessage other;
    other.type = 1;
    other.username = QStringLiteral("13900000000");
    database.InsertMsg(other);

    auto *page = new HomePageViewController;
    m_page = page;
    page->setProperty("isQuick", "1");
    QSignalSpy updated(page, &HomePageViewController::badgeUpdated);
    m_app->harness().setRoot(page);
    QTRY_VERIFY(updated.count() >= 2); // the empty badge of the set-up, then the count
    QCOMPARE(page->unreadlabel()->text(), QString("3"));
    QVERIFY(page->unreadlabel()->styleSheet().contains("background: red"));
    QCOMPARE(UnreadCount::instance().count(), 3);
}

void TestHomePageViewController::badgeFollowsTheCount_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("five") << 5 << "5";
    QTest::newRow("none") << 0 << "";
}

// The badge shows the process's one count, whoever set it; "ReceiveMsg" shows it again (its object is the
// count the receiver has just set).
void TestHomePageViewController::badgeFollowsTheCount() {
    QFETCH(int, count);
    QFETCH(QString, text);
    HomePageViewController *page = showHomePage();
    waitForCounts();
    setUnreadCount(count);
    QCOMPARE(page->unreadlabel()->text(), text);
    QCOMPARE(page->unreadlabel()->styleSheet().contains("background: red"), count > 0);
    NotificationCenter::defaultCenter().post("ReceiveMsg", QString("9"));
    QCOMPARE(page->unreadlabel()->text(), text);
}

void TestHomePageViewController::badgeShowsTheWholeCount_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("circle"); // 1 a circle, 0 a pill, -1 either
    QTest::newRow("one digit") << "7" << 1;
    QTest::newRow("two digits") << "99" << -1;
    QTest::newRow("four digits") << "1004" << 0;
    QTest::newRow("five digits") << "44469" << 0;
    QTest::newRow("the largest count") << "2147483647" << 0;
}

// The badge is a circle at the tile's top right corner while the digits fit in it and grows to the left
// into a pill for more, so every digit shows.
void TestHomePageViewController::badgeShowsTheWholeCount() {
    QFETCH(QString, count);
    QFETCH(int, circle);
    HomePageViewController *page = showHomePage();
    waitForCounts();
    setUnreadCount(count.toInt());
    BadgeLabel *badge = page->unreadlabel();
    const QWidget *tile = badge->parentWidget();
    QCOMPARE(badge->text(), count);
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->height(), 30);
    QCOMPARE(badge->y(), 0);
    QCOMPARE(badge->geometry().right(), tile->width() - 1);
    QVERIFY(badge->x() >= 0);
    if (circle >= 0)
        QCOMPARE(badge->width() == 30, circle == 1);
    QVERIFY2(QFontMetrics(badge->font()).horizontalAdvance(count) <= badge->contentsRect().width(),
             qPrintable(QString::number(badge->width())));
    if (count.size() <= 5)
        QCOMPARE(badge->font().pixelSize(), 26);

    // Back to no unread message: no badge, and the next count starts from a circle again.
    setUnreadCount(0);
    QVERIFY(badge->text().isEmpty());
    QVERIFY(!badge->styleSheet().contains("background: red"));
    setUnreadCount(3);
    QCOMPARE(badge->width(), 30);
    QCOMPARE(badge->font().pixelSize(), 26);
}

void TestHomePageViewController::countArrivingAfterThePageWentIsDropped() {
    auto *page = new HomePageViewController;
    page->setProperty("isQuick", "1");
    m_app->harness().navigationController()->setViewControllers({page}, false);
    delete page; // before the count could come back
    setUnreadCount(42);
    waitForCounts();
    QCOMPARE(UnreadCount::instance().count(), 42);
}

void TestHomePageViewController::conflictOnTheRealServerReturnsToLogin() {
    Prosody server;
    VENORA_START_PROSODY(server);
    const QString password = AppConfig::current().xmppPassword;
    QVERIFY2(server.registerAccount(Phone, password), qPrintable(server.errorString()));

    XmppStream *stream = XMPPManager::getInstance();
    QVERIFY(stream);
    stream->setHostName(server.host());
    stream->setHostPort(server.port());
    QVERIFY(stream->setMyJID(Phone, server.domain(), AppConfig::current().xmppResource));
    QSignalSpy authenticated(stream, &XmppStream::authenticated);
    connect(stream, &XmppStream::connected, this,
            [stream, password] { stream->authenticateWithPassword(password); });
    QVERIFY(stream->connectToServer());
    QVERIFY(authenticated.wait(10000));

    showHomePage();
    XmppPeer second(server.host(), server.port(), Phone, server.domain(), AppConfig::current().xmppResource,
                    password);
    QVERIFY(second.signIn());

    AlertView *alert = m_app->harness().waitForAlert(10000);
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("提示"));
    QCOMPARE(alert->message(), QString("同一手机号已登录,请重新登录"));
    QCOMPARE(alert->tag(), 201);
    AppHarness::settle(50);
    QCOMPARE(AlertView::visibleAlerts().size(), 1);
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_app->harness().topName(), QString("login"));
    QTRY_VERIFY(!m_page);
    disconnect(stream, &XmppStream::connected, this, nullptr);
    stream->disconnect();
}

void TestHomePageViewController::franchiseeReplyReachesTheLogBounded() {
    m_app->backend().setReply("/mt/existShopFranchisees",
                              reply("success", QString(1024 * 1024, 'f') + "\nforged line"));
    LogCapture log;
    showHomePage();
    QTRY_COMPARE(log.linesStartingWith("专营商情况:").size(), 1);
    const QString line = log.linesStartingWith("专营商情况:").first();
    QVERIFY(line.size() < 1024);
    QVERIFY(!line.contains('\n'));
    QVERIFY(line.contains("ffff"));
}

QTEST_MAIN(TestHomePageViewController)
#include "tst_homepageviewcontroller.moc"
