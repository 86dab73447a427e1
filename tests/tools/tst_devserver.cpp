/*
 * Tests the development back end over real HTTP through the fixture's own engine, with a fresh
 * fixture for each test function. It covers the login replies for every demo account and for
 * refusals, which envelope field and signing-header variant each endpoint takes, and the
 * version-check reply. The last test runs the whole app: a Prosody server is started, the login
 * screen is filled in and clicked, and the test waits for the home scene and an authenticated XMPP
 * stream. A recording local notifier stays installed for the whole run.
 */
#include "DevServerFixture.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/Storyboard.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/BlockingRequest.h"
#include "tests/support/launch/LaunchedApp.h"
#include "tests/support/xmpp/Prosody.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/login/LoginViewController.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

// The development back end answers what the client sends, and a demo account logs in through the real
// login screen.
class TestDevServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        registerShellScenes();
        // Set once here and removed in cleanupTestCase, so any local notification the app raises
        // goes to m_notifier.
        LocalNotifier::setInstance(&m_notifier);
    }
    void cleanupTestCase() { LocalNotifier::setInstance(nullptr); }

    void init() {
        m_dev = std::make_unique<DevServerFixture>();
        QVERIFY(m_dev->listening());
        // Every test starts with this XMPP port. Only the screen-login test replaces it, with the
        // port of a Prosody server it starts.
        m_dev->harness().config().xmppPort = 9;
        m_dev->harness().applyConfig();
    }

    void cleanup() {
        // Released in the reverse order of creation, since the delegate is built on the fixture's
        // harness configuration.
        m_delegate.reset();
        m_dev.reset();
    }

    void everyDemoAccountLogsIn() {
        QSet<QString> kinds;
        // Every account logs in with the one demo password. msg is "5" for exactly those accounts
        // whose details are incomplete, and empty otherwise.
        for (const DemoAccount &account : m_dev->server().data().accounts()) {
            const QJsonObject reply = post(
                "/mt/mobileLogin", {{"userName", account.phone}, {"passWord", DemoData::demoPassword()}});
            QCOMPARE(reply.value("result").toString(), QString("success"));
            QCOMPARE(reply.value("user_name").toString(), account.phone);
            QVERIFY(reply.value("userId").isDouble());
            // Collects userType/type pairs, so the checks below can require each listed kind and
            // at least one account of userType 1.
            kinds << reply.value("userType").toString() + "/" + reply.value("type").toString();
            QCOMPARE(reply.value("msg").toString(), account.detailsComplete ? QString() : QString("5"));
        }
        for (const char *kind : {"2/1", "2/2", "2/3", "2/4", "2/5", "2/9"})
            QVERIFY2(kinds.contains(kind), qPrintable(kind));
        QVERIFY(std::any_of(kinds.begin(), kinds.end(),
                            [](const QString &kind) { return kind.startsWith("1/"); }));
    }

    void loginRefusals_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("msg");
        QTest::newRow("wrong password") << "13800000001"
                                        << "654321"
                                        << "用户名或密码错误!";
        QTest::newRow("unknown phone") << "13900000000"
                                       << "123456"
                                       << "该用户不存在!";
    }

    void loginRefusals() {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, msg);
        // Both refusals come back as an ordinary reply whose result is fail, not as a network
        // error.
        const QJsonObject reply = post("/mt/mobileLogin", {{"userName", phone}, {"passWord", password}});
        QCOMPARE(reply.value("result").toString(), QString("fail"));
        QCOMPARE(reply.value("msg").toString(), msg);
    }

    void unsignedRequestIsRefused() {
        QJsonObject reply;
        bool done = false;
        // parm carries plain text instead of an encrypted envelope. The error callback only ends
        // the wait, so if that path runs, reply stays empty and the compare below fails.
        m_dev->engine()->postSomethingToAES(
            "/mt/mobileLogin", {{"parm", "not an envelope"}}, QString(), this,
            [&](const QJsonValue &value) {
                reply = value.toObject();
                done = true;
            },
            [&](const NetworkError &) { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(reply.value("result").toString(), QString("error"));
    }

    // Each endpoint takes its own envelope field and signing-header variant; another one is a client fault.
    void wrongEnvelopeFieldOrHeaderGets400_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("afterLogin");
        QTest::addColumn<QString>("log"); // empty: taken
        QTest::newRow("login as expected") << "/mt/mobileLogin"
                                           << "parm" << false << "";
        QTest::newRow("login signed after login")
            << "/mt/mobileLogin"
            << "parm" << true
            << "signing header made after login where the endpoint takes one made before login";
        QTest::newRow("login in param")
            << "/mt/mobileLogin"
            << "param" << false << "envelope field \"param\" where the endpoint takes \"parm\"";
        QTest::newRow("version check in param") << "/mt/updateBySet"
                                                << "param" << false << "";
        QTest::newRow("version check in parma")
            << "/mt/updateBySet"
            << "parma" << false << "envelope field \"parma\" where the endpoint takes \"parm\" or \"param\"";
        QTest::newRow("distributor check in parma") << "/mt/api/franchisees"
                                                    << "parma" << true << "";
        QTest::newRow("distributor check in parm")
            << "/mt/api/franchisees"
            << "parm" << true << "envelope field \"parm\" where the endpoint takes \"parma\"";
        QTest::newRow("scan signed before login")
            << "/mt/s"
            << "parm" << false
            << "signing header made before login where the endpoint takes one made after login";
    }

    void wrongEnvelopeFieldOrHeaderGets400() {
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(bool, afterLogin);
        QFETCH(QString, log);
        // ignoreMessage fails the test if the server does not log this exact warning, in the form
        // path, 400, reason. It also keeps the expected warning out of the output.
        if (!log.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(path + " 400 " + log));
        int status = 200;
        bool done = false;
        m_dev->engine()->postEncrypted(
            path, {{"userId", 10001}, {"userid", 10001}},
            afterLogin ? BaseEngine::SignVariant::LoginSuccess : BaseEngine::SignVariant::LoginBefore, this,
            [&](const QJsonValue &) { done = true; },
            [&](const NetworkError &error) {
                // A failure that is not an HTTP status becomes -1, which can match neither 200 nor
                // 400.
                status = error.isHttpStatus() ? error.code : -1;
                done = true;
            },
            field);
        QTRY_VERIFY(done);
        // Example: "login in param" has a log line, so it expects 400. "version check in param"
        // has none and expects 200, because that endpoint also takes param.
        QCOMPARE(status, log.isEmpty() ? 200 : 400);
    }

    void versionCheck_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("flag");
        // With 31 offered, the reply carries flag n and no url; with 32, flag y and the url.
        // Either way the reply echoes the offered number as a string.
        QTest::newRow("nothing newer") << 31 << QString() << "n";
        QTest::newRow("newer version") << 32 << "http://127.0.0.1:8686/venora.apk"
                                       << "y";
    }

    void versionCheck() {
        QFETCH(int, offered);
        QFETCH(QString, url);
        QFETCH(QString, flag);
        m_dev->server().data().offeredVersion = offered;
        m_dev->server().data().updateUrl = url;
        const QJsonObject reply = post("/mt/updateBySet", {{"plat", "ios"}, {"id", 10001}, {"type", "1"}});
        QCOMPARE(reply.value("result").toString(), QString("success"));
        QCOMPARE(reply.value("flag").toString(), flag);
        QCOMPARE(reply.value("version").toString(), QString::number(offered));
        QCOMPARE(reply.value("url").toString(), url);
    }

    void demoShopAssistantLogsInThroughTheScreen() {
        Prosody xmpp;
        VENORA_START_PROSODY(xmpp);
        // The phone and password registered here must match the xmppPassword and the login below,
        // or the stream cannot authenticate after login.
        QVERIFY(xmpp.registerAccount("13800000001", "260517"));
        m_dev->harness().config().xmppPort = xmpp.port();
        m_dev->harness().config().xmppDomain = xmpp.domain();
        m_dev->harness().config().xmppPassword = "260517";
        m_dev->harness().applyConfig();

        m_delegate = std::make_unique<AppDelegate>();
        // The delegate launches before the login screen becomes the root, so the screen runs
        // inside a launched app.
        LaunchedApp::launchDelegate(*m_delegate, 5000);
        auto *login = new LoginViewController;
        m_dev->harness().setRoot(login);
        login->usernameText()->setText("13800000001");
        login->passwordText()->setText(DemoData::demoPassword());
        login->loginButton()->click();

        // Waits for the home scene, then checks that login stored userType 1 for this account.
        QTRY_COMPARE(m_dev->harness().topViewController()->sceneIdentifier(), QString("homepagesid"));
        QCOMPARE(UserDefaults::standard().value("userType").toString(), QString("1"));
        XmppStream *stream = XMPPManager::getInstance();
        // The stream connects only after the screen login, so it gets a longer wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(stream->isAuthenticated(), 10000);
        QVERIFY(stream->myJID().startsWith("13800000001@" + xmpp.domain()));
        // Dropped before xmpp is destroyed at the end of this scope.
        stream->disconnect();
    }

private:
    QJsonObject post(const QString &path, const QJsonObject &fields) {
        // Every test here posts with the before-login variant and blocks until the reply arrives.
        return BlockingRequest::post(m_dev->engine(), path, fields, BaseEngine::SignVariant::LoginBefore);
    }

    RecordingLocalNotifier m_notifier;
    std::unique_ptr<DevServerFixture> m_dev;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestDevServer)
#include "tst_devserver.moc"
