#include "app/SessionLogout.h"
#include "core/AppConfig.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "push/XMPPManager.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "tests/support/launch/LaunchedApp.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"
#include "ui/shell/common/SwitchControl.h"
#include "ui/shell/common/VersionCheck.h"
#include "ui/shell/settings/SetWebViewController.h"
#include "ui/shell/settings/SettingTableViewController.h"
#include "ui/shell/settings/SettingsTable.h"
#include "ui/shell/settings/TerminalSetTableViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <gloox/tag.h>

#include <memory>

namespace {

// Account name registered on the local XMPP server and used by both the app's stream and the
// watching peer.
const QString Phone = QStringLiteral("13800000001");

// Empty screen that replaces the web scene, so its object name and "type" property can be checked
// without loading a page.
class StandInScreen : public ViewController {
    Q_OBJECT
};

} // namespace

// The two settings screens: switches, rows, version check, logout.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void personSwitchesShowAndStoreTheirKeys_data();
    void personSwitchesShowAndStoreTheirKeys();
    void terminalScreenHasOnlyTheAnimationSwitch();
    void rowsOpenTheirScenes_data();
    void rowsOpenTheirScenes();

    void versionCheck_data();
    void versionCheck();
    void updateOpensOnlyWebAddresses_data();
    void updateOpensOnlyWebAddresses();
    void versionCheckNetworkFailure();

    void logoutNeedsConfirmation();
    void logoutOfflineStillReturnsToLogin();
    void logoutOnTheRealServerSaysUnavailable();

private:
    // Creates the person screen when person is true, otherwise the terminal one, and presents it
    // over the login scene.
    SettingsScreen *show(bool person);

    // Rebuilt by init for every test and reset in cleanup, so no screen or backend state carries
    // over.
    std::unique_ptr<LaunchedApp> m_app;
    // URLs the version-check code asked to open; cleared in init so each test sees only its own.
    QList<QUrl> m_opened;
};

void TestSettings::initTestCase() {
    LaunchedApp::assumeWiFi();
    // Installed once for the whole run; returning true reports the open as handled while only
    // recording the URL.
    VersionCheck::setOpenUrlHook([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void TestSettings::init() {
    m_app = std::make_unique<LaunchedApp>(0.05);
    // Set before launch so the setting is already in place when the app starts.
    m_app->harness().config().xmppTls = false;
    QVERIFY(m_app->launch(5000));

    // Starts from an empty storyboard so only the segues and scenes registered here exist.
    Storyboard::main().clear();
    AppHarness::registerStandInSegues({"to_modifi", "to_modifi2", "to_location", "to_setweb"});
    Storyboard::main().registerScene(QStringLiteral("setweb"), [] { return new SetWebViewController; });

    // The version request is expected to carry id "7" and type "1" from these values, and the
    // logout tests watch isLogin flip from true to false.
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue("userId", "7");
    defaults.setValue("userType", "1");
    defaults.setValue("isLogin", true);
    m_opened.clear();
}

void TestSettings::cleanup() {
    m_app.reset();
}

SettingsScreen *TestSettings::show(bool person) {
    // The cast gives both branches of the conditional operator the common SettingsScreen type.
    SettingsScreen *screen = person ? static_cast<SettingsScreen *>(new SettingTableViewController)
                                    : new TerminalSetTableViewController;
    m_app->harness().showOver(screen, "login");
    return screen;
}

// Each row gives the switch's object name, its UserDefaults key, and whether the switch shows the
// stored value inverted.
void TestSettings::personSwitchesShowAndStoreTheirKeys_data() {
    QTest::addColumn<QString>("switchName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inverted");
    QTest::newRow("sound") << "soundSwitch"
                           << "isVoice" << false;
    QTest::newRow("vibration") << "ShakeSwitch"
                               << "isShock" << false;
    QTest::newRow("offline") << "offlineSwitch"
                             << "offline" << false;
    QTest::newRow("scan page") << "ScanPageSwitch"
                               << "isQuick" << false;
    QTest::newRow("animation (on: effects on)") << "AnimationSwitch"
                                                << "Animation" << true;
}

void TestSettings::personSwitchesShowAndStoreTheirKeys() {
    QFETCH(QString, switchName);
    QFETCH(QString, key);
    QFETCH(bool, inverted);
    // The switch must show stored != inverted; for the animation row, stored false shows on, a
    // click turns it off and writes true.
    for (bool stored : {false, true}) {
        UserDefaults::standard().setValue(key, stored);
        SettingsScreen *screen = show(true);
        auto *control = screen->findChild<SwitchControl *>(switchName);
        QVERIFY(control);
        QVERIFY(control->isVisible());
        QCOMPARE(control->isOn(), stored != inverted);

        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(control->isOn(), stored == inverted);
        // Written through to the file at once.
        UserDefaults reread(UserDefaults::standard().filePath());
        QCOMPARE(reread.value(key), QVariant(!stored));
    }
    // Never written: the switch shows the key as false.
    UserDefaults::standard().removeObject(key);
    SettingsScreen *screen = show(true);
    QCOMPARE(screen->findChild<SwitchControl *>(switchName)->isOn(), inverted);
}

void TestSettings::terminalScreenHasOnlyTheAnimationSwitch() {
    SettingsScreen *screen = show(false);
    // The terminal screen has exactly one switch and five rows, against eight rows on the person
    // screen.
    QCOMPARE(screen->findChildren<SwitchControl *>().size(), 1);
    QVERIFY(screen->AnimationSwitch());
    QCOMPARE(screen->title(), QString("设置"));
    QCOMPARE(screen->tableView()->numberOfRows(), 5);
    // The version label is the version text prefixed with V.
    QCOMPARE(screen->versionLabel()->text(), QStringLiteral("V%1").arg(VersionCheck::versionText()));
    QCOMPARE(show(true)->tableView()->numberOfRows(), 8);
}

void TestSettings::rowsOpenTheirScenes_data() {
    QTest::addColumn<bool>("person");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("scene");
    QTest::addColumn<int>("webType");
    // An empty scene means the settings screen must stay on top; a webType of -1 means the type is
    // not checked.
    for (int row = 0; row < 4; ++row)
        QTest::addRow("person row %d does nothing", row) << true << row << "" << -1;
    QTest::newRow("person password") << true << 4 << "to_modifi" << -1;
    QTest::newRow("person feedback") << true << 5 << "setweb" << 0;
    QTest::newRow("person contact") << true << 6 << "setweb" << 1;
    QTest::newRow("terminal password") << false << 0 << "to_modifi2" << -1;
    QTest::newRow("terminal location") << false << 1 << "to_location" << -1;
    QTest::newRow("terminal feedback") << false << 2 << "setweb" << 0;
    QTest::newRow("terminal contact") << false << 3 << "setweb" << 1;
}

void TestSettings::rowsOpenTheirScenes() {
    QFETCH(bool, person);
    QFETCH(int, row);
    QFETCH(QString, scene);
    QFETCH(int, webType);
    // The web page stands in without loading anything: only its type is looked at.
    Storyboard::main().registerScene(QStringLiteral("setweb"), [] {
        auto *page = new StandInScreen;
        page->setObjectName("setweb");
        page->setProperty("type", -1);
        return page;
    });
    Storyboard::main().registerSegue("to_setweb", "setweb", SegueKind::Push);
    SettingsScreen *screen = show(person);
    screen->setObjectName("settings");
    // A click on the row, as a finger would tap it.
    QWidget *rowView = screen->tableView()->rowView(row);
    // Clicks at (60, 20) inside the row's own view rather than selecting the row directly.
    QTest::mouseClick(rowView, Qt::LeftButton, {}, QPoint(60, 20));
    QCOMPARE(m_app->harness().topName(), scene.isEmpty() ? QString("settings") : scene);
    if (webType >= 0)
        QCOMPARE(m_app->harness().topViewController()->property("type").toInt(), webType);
    // No row may send a backend request.
    QCOMPARE(m_app->backend().requestCount(), 0);
}

void TestSettings::versionCheck_data() {
    QTest::addColumn<bool>("person");
    QTest::addColumn<QJsonObject>("reply");
    // An empty alert means none may appear; a tag of 0 means the one-button alert titled with the
    // fixed prompt title.
    QTest::addColumn<QString>("alert"); // the alert's title, or its message for the one-button alert
    QTest::addColumn<int>("tag");
    // Version "32" is offered while "31", "abc" and a flag of "n" all count as current, so the
    // comparison treats those as not newer.
    const QJsonObject offer{
        {"result", "success"}, {"flag", "y"}, {"version", "32"}, {"url", "http://x.test/v"}};
    for (bool person : {true, false}) {
        const char *who = person ? "person " : "terminal ";
        // The offer alert's tag is 103 on the person screen and 102 on the terminal screen.
        const int tag = person ? 103 : 102;
        QTest::addRow("%s32 offers", who) << person << offer << "已经检测到有最新版本,现在更新吗?" << tag;
        QJsonObject same = offer;
        same["version"] = "31";
        QTest::addRow("%s31 is current", who) << person << same << "当前已是最新版本" << 0;
        QJsonObject text = offer;
        text["version"] = "abc";
        QTest::addRow("%sabc counts as 0", who) << person << text << "当前已是最新版本" << 0;
        QJsonObject flag = offer;
        flag["flag"] = "n";
        QTest::addRow("%sflag n", who) << person << flag << "当前已是最新版本" << 0;
        QJsonObject failed = offer;
        failed["result"] = "fail";
        QTest::addRow("%sfail shows nothing", who) << person << failed << "" << 0;
    }
}

void TestSettings::versionCheck() {
    QFETCH(bool, person);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, alert);
    QFETCH(int, tag);
    // The 100 ms delay keeps the reply back long enough for the HUD status to be seen.
    m_app->backend().setReply("/mt/updateBySet", FakeBackend::Reply::json(reply).delayed(100));
    SettingsScreen *screen = show(person);
    // The version row is the last row of each table: 7 of 8 on the person screen, 4 of 5 on the
    // terminal screen.
    screen->tableView()->selectRow(person ? 7 : 4);
    QTRY_COMPARE(m_app->harness().hud().status, QString("检测更新中..."));
    QVERIFY(m_app->harness().hud().blocksTouches);

    QTRY_COMPARE(m_app->backend().requests("/mt/updateBySet").size(), 1);
    const RecordedRequest request = m_app->backend().requests("/mt/updateBySet").first();
    // The two screens wrap the fields under different envelope names, "param" and "parm".
    QCOMPARE(request.envelopeField, person ? QString("param") : QString("parm"));
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginBefore);
    QVERIFY(request.signValid());
    QCOMPARE(request.fields, (QJsonObject{{"plat", "ios"}, {"id", "7"}, {"type", "1"}}));

    if (alert.isEmpty()) {
        // On a "fail" result the HUD goes away and, after a 100 ms settle, still no alert has
        // appeared.
        QTRY_VERIFY(!m_app->harness().hud().showing);
        AppHarness::settle(100);
        QVERIFY(!m_app->harness().visibleAlert());
        return;
    }
    AlertView *shown = m_app->harness().waitForAlert();
    QVERIFY(shown);
    QVERIFY(!m_app->harness().hud().showing);
    // The two-button offer keeps the URL on the screen; pressing the later button must open
    // nothing.
    if (tag) {
        QCOMPARE(shown->title(), alert);
        QCOMPARE(shown->tag(), tag);
        QCOMPARE(shown->buttonTitles(), (QStringList{"稍后提示", "立即更新"}));
        QCOMPARE(screen->updateUrl(), QString("http://x.test/v"));
        QVERIFY(m_app->harness().pressAlertButton("稍后提示"));
        QVERIFY(m_opened.isEmpty());
    } else {
        QCOMPARE(shown->title(), QString("提示"));
        QCOMPARE(shown->message(), alert);
    }
}

void TestSettings::updateOpensOnlyWebAddresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://x.test/app.apk" << true;
    QTest::newRow("https") << "https://x.test/app" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
}

void TestSettings::updateOpensOnlyWebAddresses() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    // The version here is the number 40 rather than a string, and it is still offered.
    m_app->backend().setReply("/mt/updateBySet",
                              FakeBackend::Reply::json(QJsonObject{
                                  {"result", "success"}, {"flag", "y"}, {"version", 40}, {"url", url}}));
    show(false)->GetVersion();
    QVERIFY(m_app->harness().waitForAlert());
    QVERIFY(m_app->harness().pressAlertButton("立即更新"));
    // Only http and https addresses reach the open hook; file and javascript ones are dropped.
    QCOMPARE(m_opened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
}

void TestSettings::versionCheckNetworkFailure() {
    // A 500 reply must end in the HUD's error mark and network message, with no alert.
    m_app->backend().setReply("/mt/updateBySet", FakeBackend::Reply::raw(500, "down"));
    show(true)->GetVersion();
    QTRY_COMPARE(m_app->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(m_app->harness().hud().status, QString("网络异常,请重试!"));
    QVERIFY(!m_app->harness().visibleAlert());
}

// Person logout asks with tag 100 and terminal logout with tag 101; cancelling keeps the screen
// and isLogin.
void TestSettings::logoutNeedsConfirmation() {
    SettingsScreen *screen = show(true);
    screen->setObjectName("settings");
    QTest::mouseClick(screen->loginOutButton(), Qt::LeftButton);
    AlertView *alert = m_app->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QString("您确定退出吗?"));
    QCOMPARE(alert->tag(), 100);
    QVERIFY(m_app->harness().pressAlertButton("取消"));
    QCOMPARE(m_app->harness().topName(), QString("settings"));
    QCOMPARE(UserDefaults::standard().value("isLogin"), QVariant(true));

    show(false)->LoginOutAction();
    QCOMPARE(m_app->harness().waitForAlert()->tag(), 101);
}

// With no server set up the stream is not connected, yet confirming logout still returns to login.
void TestSettings::logoutOfflineStillReturnsToLogin() {
    XmppStream *stream = XMPPManager::getInstance();
    QVERIFY(!stream->isConnected());
    show(false)->LoginOutAction();
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_app->harness().topName(), QString("login"));
    QCOMPARE(UserDefaults::standard().value("isLogin"), QVariant(false));
    // Logout clears only isLogin, leaves the stream disconnected and schedules no reconnect.
    QCOMPARE(UserDefaults::standard().value("userId"), QVariant("7")); // nothing else is cleared
    QCOMPARE(stream->state(), XmppStream::State::Disconnected);
    QVERIFY(!m_app->delegate()->xmppReconnect()->isReconnectScheduled());
}

void TestSettings::logoutOnTheRealServerSaysUnavailable() {
    // Registers an account on a local server, then connects and authenticates the app's own
    // singleton stream as that account.
    Prosody server;
    VENORA_START_PROSODY(server);
    const QString password = AppConfig::current().xmppPassword;
    QVERIFY2(server.registerAccount(Phone, password), qPrintable(server.errorString()));

    XmppStream *stream = XMPPManager::getInstance();
    stream->setHostName(server.host());
    stream->setHostPort(server.port());
    QVERIFY(stream->setMyJID(Phone, server.domain(), AppConfig::current().xmppResource));
    QSignalSpy authenticated(stream, &XmppStream::authenticated);
    // Authentication starts only once the connected signal arrives, with the configured password.
    connect(stream, &XmppStream::connected, this,
            [stream, password] { stream->authenticateWithPassword(password); });
    QVERIFY(stream->connectToServer());
    QVERIFY(authenticated.wait(10000));

    // Another resource of the same account sees the app's presence.
    XmppPeer watcher(server.host(), server.port(), Phone, server.domain(), QStringLiteral("watcher"),
                     password);
    QVERIFY(watcher.signIn());
    const QString appJid = stream->myJID();
    // Matches presence stanzas whose from attribute is the app's full JID.
    auto fromApp = [appJid](const gloox::Tag &tag) {
        return tag.name() == "presence" && QString::fromStdString(tag.findAttribute("from")) == appJid;
    };
    // Seeing the first presence confirms the app is online, so the later unavailable one can only
    // come from logout.
    QVERIFY(watcher.waitFor(fromApp, 10000)); // online first

    show(true)->LoginOutAction();
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    auto unavailable = watcher.waitFor(
        [&](const gloox::Tag &tag) { return fromApp(tag) && tag.findAttribute("type") == "unavailable"; },
        10000);
    QVERIFY(unavailable);
    QTRY_COMPARE(m_app->harness().topName(), QString("login"));
    // Logout must mark the disconnect as user-requested, which is what keeps reconnection from
    // starting.
    QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::UserRequest);
    // Nothing signs the account in again.
    QTest::qWait(500);
    QCOMPARE(stream->state(), XmppStream::State::Disconnected);
    QVERIFY(!m_app->delegate()->xmppReconnect()->isReconnectScheduled());
    // The stream is a singleton that outlives this test, so the authenticating connection is
    // removed here.
    disconnect(stream, &XmppStream::connected, this, nullptr);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
