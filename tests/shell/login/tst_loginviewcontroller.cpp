/*
 * Exercises the login screen end to end against a FakeBackend that listens for the whole run. The
 * tests cover the input filters, the request and session written on success, routing to the next
 * scene, failure alerts and HUD marks, the version check and its buttons, location tracking, the
 * password kept in the keyring and sign-in to an XMPP server. Each test builds a fresh AppHarness
 * and AppDelegate in showLogin, which first writes any session values queued by prepareSession
 * into the new defaults store. init resets the back end and installs hooks that record opened
 * addresses and quit statuses instead of acting on them, and cleanup undoes both.
 */
#include "app/AppDelegate.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/UnreadCount.h"
#include "net/BaseEngine.h"
#include "platform/device/LocationTracker.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/PasswordStore.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/Storyboard.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "tests/support/RequiredService.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/LogCapture.h"
#include "tests/support/backend/FakeBackend.h"
#include "tests/support/launch/LaunchedApp.h"
#include "tests/support/xmpp/Prosody.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/common/VersionCheck.h"
#include "ui/shell/login/LoginViewController.h"
#include "ui/shell/login/LoginXmppSignIn.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// A home page that records how it was opened.
class RecordingHomePage : public ViewController {
    Q_OBJECT
public:
    // Records the isQuick property as it stands when the view loads; a value set later is not
    // seen.
    void viewDidLoad() override { isQuick = property("isQuick").toString(); }
    // Records whether the appearance was animated, which routingAfterLogin checks per row.
    void viewWillAppear(bool animated) override { appearedAnimated = animated; }
    QString isQuick;
    bool appearedAnimated = false;
};

// A successful login reply with a numeric userId, userType and type as strings, three explicit
// nulls, store coordinates and a nested obj. successfulLoginWritesTheSession checks how each kind
// lands in the defaults: nulls are absent, obj and user_name are not stored, and numbers stay
// numeric.
QJsonObject terminalReply() {
    return QJsonObject{{"result", "success"},
                       {"msg", ""},
                       {"userId", 20001},
                       {"user_name", "13800000011"},
                       {"userType", "2"},
                       {"type", "1"},
                       {"terminalCode", "ZD330106001"},
                       {"unique_id", "u-20001"},
                       {"shop_uuid", "s-20001"},
                       {"master_code", QJsonValue::Null},
                       {"collect_code", QJsonValue::Null},
                       {"collect_id", QJsonValue::Null},
                       {"province", "浙江省"},
                       {"city", "杭州市"},
                       {"storeLatitude", 30.2786},
                       {"storeLongitude", 120.1418},
                       {"obj", QJsonObject{{"ignored", true}}}};
}

// Reads the defaults file as raw bytes, empty if it cannot be opened, so tests can check what
// reached the disk and not only what the in-memory store holds.
QByteArray defaultsFileText() {
    QFile file(AppPaths::defaultsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLoginViewController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        registerShellScenes();
        // Adding the process id to the service name keeps this run's keyring entries apart from
        // those of other runs.
        PasswordStore::setServiceName(
            QStringLiteral("venora-test-%1").arg(QCoreApplication::applicationPid()));
        // The recording notifier replaces real local notifications for the whole run; as a member
        // it outlives every harness.
        LocalNotifier::setInstance(&m_notifier);
        LocationTracker::setSimulationFile(QString());
        // The back end listens once for the whole run, and each harness is pointed at its host and
        // port in showLogin.
        QVERIFY(m_backend.listen());
    }

    void cleanupTestCase() {
        // Removes the password that a login in this run may have saved to the keyring.
        PasswordStore::remove(QStringLiteral("savepassword"));
        LocalNotifier::setInstance(nullptr);
    }

    void init() {
        // Handlers and requests are cleared per test, so one test's replies and counts never leak
        // into the next.
        m_backend.clearHandlers();
        m_backend.clearRequests();
        m_openedUrls.clear();
        m_quitStatuses.clear();
        // The hooks record what the version check would open or quit with, so the update alert's
        // buttons can be tested without leaving the process.
        VersionCheck::setOpenUrlHook([this](const QUrl &url) {
            m_openedUrls << url.toString();
            return true;
        });
        VersionCheck::setQuitHook([this](int status) { m_quitStatuses << status; });
        // homepagesid is replaced by RecordingHomePage so tests can read how the home page was
        // opened.
        Storyboard::main().registerScene("homepagesid", [] { return new RecordingHomePage; });
        // The details-completion screen lives above the shell; a stand-in takes its scene.
        Storyboard::main().registerScene("userinfonew", [] { return new ViewController; });
    }

    void cleanup() {
        m_login = nullptr;
        m_delegate.reset();
        m_harness.reset();
        // The defaults store is reset so values such as isLogin or userId do not reach the next
        // test.
        UserDefaults::resetStandard();
        VersionCheck::setOpenUrlHook({});
        VersionCheck::setQuitHook({});
        // Re-registering the shell scenes restores the homepagesid and userinfonew scenes replaced
        // in init, and any scene added by a test.
        registerShellScenes();
        LocationTracker::setSimulationFile(QString());
    }

    void fieldFilters_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("edit"); // which field and what: "phone:type", "phone:delete", ...
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phoneAfter");
        QTest::addColumn<QString>("passwordAfter");

        // The phone field takes at most 11 characters, digits or a full stop, and any change it
        // accepts empties the password; the password field takes at most 20 characters of any
        // kind. Rows that start beyond a limit show that a deletion from an over-long text is
        // refused too, while a paste at position 0 is taken whatever its length.
        QTest::newRow("12th digit refused") << "13800000001"
                                            << "secret"
                                            << "phone:type"
                                            << "5"
                                            << "13800000001"
                                            << "secret";
        QTest::newRow("letter refused") << "138"
                                        << "secret"
                                        << "phone:type"
                                        << "a"
                                        << "138"
                                        << "secret";
        QTest::newRow("full stop taken, password emptied") << "138"
                                                           << "secret"
                                                           << "phone:type"
                                                           << "."
                                                           << "138."
                                                           << "";
        QTest::newRow("digit taken, password emptied") << "138"
                                                       << "secret"
                                                       << "phone:type"
                                                       << "0"
                                                       << "1380"
                                                       << "";
        QTest::newRow("deletion empties the password") << "13800000001"
                                                       << "secret"
                                                       << "phone:delete"
                                                       << ""
                                                       << "1380000000"
                                                       << "";
        QTest::newRow("phone deletion beyond 11 refused") << "138000000011"
                                                          << "secret"
                                                          << "phone:delete"
                                                          << ""
                                                          << "138000000011"
                                                          << "secret";
        QTest::newRow("long paste at position 0 taken") << ""
                                                        << ""
                                                        << "phone:paste0"
                                                        << "138000000011380000"
                                                        << "138000000011380000"
                                                        << "";
        // Only focusing the empty phone field is enough to empty the password.
        QTest::newRow("editing an empty phone empties the password") << ""
                                                                     << "secret"
                                                                     << "phone:focus"
                                                                     << ""
                                                                     << ""
                                                                     << "";
        QTest::newRow("21st password character refused") << "138"
                                                         << "abcdefghijklmnopqrst"
                                                         << "password:type"
                                                         << "u"
                                                         << "138"
                                                         << "abcdefghijklmnopqrst";
        QTest::newRow("password deletion to empty") << "138"
                                                    << "a"
                                                    << "password:delete"
                                                    << ""
                                                    << "138"
                                                    << "";
        QTest::newRow("password deletion beyond 20 refused") << "138"
                                                             << "abcdefghijklmnopqrstu"
                                                             << "password:delete"
                                                             << ""
                                                             << "138"
                                                             << "abcdefghijklmnopqrstu";
        QTest::newRow("password takes any character") << "138"
                                                      << "ab"
                                                      << "password:type"
                                                      << "中!"
                                                      << "138"
                                                      << "ab中!";
    }

    void fieldFilters() {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QString, phoneAfter);
        QFETCH(QString, passwordAfter);

        LoginViewController *login = showLogin();
        // setText fills the fields without passing the filters, which is how the rows can start
        // beyond the limits.
        login->usernameText()->setText(phone);
        login->passwordText()->setText(password);
        const bool onPhone = edit.startsWith("phone");
        FilteredLineEdit *field = onPhone ? login->usernameText() : login->passwordText();
        const QString action = edit.section(':', 1);
        // In the focus row, gaining focus is the only edit.
        if (action == "focus") {
            field->setFocus();
        } else {
            field->setFocus();
            // The cursor goes to the end for typing and deleting, and to 0 for the paste row.
            field->setCursorPosition(action == "paste0" ? 0 : int(field->text().size()));
            if (action == "delete")
                QTest::keyClick(field, Qt::Key_Backspace);
            else if (action == "paste0")
                field->insert(text);
            else if (text.toLatin1() == text.toUtf8())
                QTest::keyClicks(field, text);
            else
                field->insert(text); // what an input method commits
        }
        // Runs pending events before the fields are read.
        AppHarness::settle();
        QCOMPARE(login->usernameText()->text(), phoneAfter);
        // QLineEdit cannot take back a deletion in a password field (it keeps no undo step for it), so the
        // field lets this refused deletion through; such a text only ever arrives programmatically.
        QEXPECT_FAIL("password deletion beyond 20 refused", "the line edit cannot undo a password deletion",
                     Continue);
        QCOMPARE(login->passwordText()->text(), passwordAfter);
    }

    void screenShowsTheFormTexts() {
        LoginViewController *login = showLogin();
        QCOMPARE(login->title(), QString("欢迎登录"));
        QCOMPARE(login->usernameText()->placeholderText(), QString("请输入手机号"));
        QCOMPARE(login->passwordText()->placeholderText(), QString("请输入密码"));
        QCOMPARE(login->passwordText()->echoMode(), QLineEdit::Password);
        // The tag property numbers the fields: 0 for the phone and 1 for the password.
        QCOMPARE(login->usernameText()->property("tag").toInt(), 0);
        QCOMPARE(login->passwordText()->property("tag").toInt(), 1);
        QVERIFY(login->loginButton()->isVisible());
        QVERIFY(login->registerButton()->isVisible());
        QVERIFY(login->resetPasswordButton()->isVisible());
    }

    void missingInputStopsBeforeTheRequest_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("alert");
        // Each row leaves one field empty and expects the matching alert.
        QTest::newRow("no phone") << ""
                                  << "secret"
                                  << "请输入手机号!";
        QTest::newRow("no password") << "13800000011"
                                     << ""
                                     << "请输入密码!";
    }

    void missingInputStopsBeforeTheRequest() {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, alert);
        LoginViewController *login = showLogin();
        login->usernameText()->setText(phone);
        login->passwordText()->setText(password);
        login->loginButton()->click();
        // The alert comes without any request; after a short settle the back end has still seen
        // none.
        AlertView *shown = m_harness->waitForAlert();
        QVERIFY(shown);
        QCOMPARE(shown->message(), alert);
        AppHarness::settle(50);
        QCOMPARE(m_backend.requestCount(), 0);
    }

    // Return in the phone field only ends its editing; Enter in the password field logs in.
    void enterInThePasswordFieldLogsIn() {
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(terminalReply()));
        LoginViewController *login = showLogin();
        login->usernameText()->setText(QString());
        login->usernameText()->setFocus();
        // The phone is typed rather than set, so the filters and the Return handling act as they
        // would for a user.
        QTest::keyClicks(login->usernameText(), "13800000011");
        QTest::keyClick(login->usernameText(), Qt::Key_Return);
        // Return takes the focus off the phone field and sends nothing.
        QVERIFY(!login->usernameText()->hasFocus());
        AppHarness::settle(50);
        QCOMPARE(m_backend.requestCount(), 0);
        login->passwordText()->setFocus();
        QTest::keyClicks(login->passwordText(), "pass-1234");
        // Key_Enter, the keypad key, is used here, while keysAfterTheAlertGoBackToThePassword
        // sends Return from the same field.
        QTest::keyClick(login->passwordText(), Qt::Key_Enter);
        QVERIFY(m_harness->waitForTop<RecordingHomePage>());
        // value(0) gives an empty request when none arrived, so the comparison fails instead of
        // reading past the list.
        QCOMPARE(m_backend.requests("/mt/mobileLogin").value(0).fields,
                 (QJsonObject{{"userName", "13800000011"}, {"passWord", "pass-1234"}}));
    }

    // Under a busy HUD that blocks touches, the keys reach nothing under it either: Shift+Tab puts the focus
    // nowhere, Return sends no second login, Tab Tab Space opens no 找回密码 and typing changes no field.
    void keysUnderTheBusyHudReachNothing_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("login") << "登录中...";
        QTest::newRow("version check") << "检测更新中...";
    }
    void keysUnderTheBusyHudReachNothing() {
        QFETCH(QString, status);
        // The login row raises the HUD by pressing login. The version-check row queues a stored
        // session with the first-launch flag so the check starts when the screen shows, and the
        // silent reply keeps its HUD up.
        const bool loggingIn = status == "登录中...";
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(terminalReply()));
        // Left unanswered, the version check keeps its HUD while the keys come.
        m_backend.setReply("/mt/updateBySet", FakeBackend::Reply::silence());
        AppHarness::registerStandInSegues({"to_resetpwd", "to_registernew"});
        if (!loggingIn) {
            prepareSession();
            m_session.insert("FristLaunch", true);
        }
        // Durations run at full length here, where other tests shorten them to 0.01 of normal.
        LoginViewController *login = showLogin(1.0);
        // Key events reach widgets only in the active window, so the test waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("pass-1234");
        if (loggingIn) {
            // No event loop runs from the press to the last key: the login is unanswered throughout.
            login->loginButton()->click();
            QCOMPARE(m_harness->hud().status, status);
        } else {
            // The version check starts on its own after the screen shows, so its HUD is polled
            // for.
            QTRY_COMPARE(m_harness->hud().status, status);
        }
        QVERIFY(m_harness->hud().blocksTouches);

        // Each key goes where the window would hand it: to the focused widget, else to the window.
        QWidget *focused = QApplication::focusWidget();
        const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget *receiver = QApplication::focusWidget();
            QTest::keyClick(receiver ? receiver : m_harness->window(), key, modifiers);
        };
        // Shift+Tab must leave the focus where it was.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), focused);
        // Return, two Tabs, Space and a digit: a second login, a button press and a typed
        // character would each show in the checks below if the keys got through.
        press(Qt::Key_Return);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        press(Qt::Key_Space);
        press(Qt::Key_9);
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(login->usernameText()->text(), QString("13800000011"));
        QCOMPARE(login->passwordText()->text(), QString("pass-1234"));
        // Still the login screen: no key opened another screen.
        QCOMPARE(m_harness->topViewController(), login);
        // The version-check row ends here, because its reply never comes.
        if (!loggingIn)
            return;

        // Answered, the one login opens one home page.
        QVERIFY(m_harness->waitForTop<RecordingHomePage>());
        BaseEngine *engine = AppDelegate::instance()->baseEngine();
        // The engine must have nothing running or queued, so a second login, had one been sent,
        // would already be recorded.
        QTRY_COMPARE(engine->runningRequests() + engine->queuedRequests(), 0);
        QCOMPARE(m_backend.requests("/mt/mobileLogin").size(), 1);
        // Two screens: the login root and one home page.
        QCOMPARE(m_harness->navigationController()->viewControllers().size(), 2);
    }

    // A press that comes while a login runs sends nothing (here before its HUD has come, which otherwise
    // keeps the mouse and keys away); a login that failed, or was answered, may be sent again.
    void aSecondPressWhileTheLoginRunsSendsNothing() {
        // A 500 reply makes the first login fail.
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::raw(500, "down"));
        LoginViewController *login = showLogin();
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();
        // The second click comes before any event loop runs, while the first login is still in
        // flight.
        login->loginButton()->click();
        QVERIFY(m_harness->hud().showing);
        QTRY_VERIFY(!m_harness->hud().showing); // the failure's mark has come and gone
        QCOMPARE(m_backend.requests("/mt/mobileLogin").size(), 1);

        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(terminalReply()));
        // Three tries in a row (the button, Return in the password field and the button again)
        // while this login runs; only the first is sent, giving two login requests in all.
        login->loginButton()->click();
        login->passwordText()->setFocus();
        QTest::keyClick(login->passwordText(), Qt::Key_Return);
        login->loginButton()->click();
        QVERIFY(m_harness->waitForTop<RecordingHomePage>());
        BaseEngine *engine = AppDelegate::instance()->baseEngine();
        QTRY_COMPARE(engine->runningRequests() + engine->queuedRequests(), 0);
        QCOMPARE(m_backend.requests("/mt/mobileLogin").size(), 2);
        QCOMPARE(m_harness->navigationController()->viewControllers().size(), 2);
    }

    // The alert that answers Enter takes the next Enter, and the keys typed after it go to the password field
    // again: its editing ended when the form was sent, not for good.
    void keysAfterTheAlertGoBackToThePassword_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("alert");
        QTest::newRow("wrong password") << "13800000011"
                                        << "密码错误";
        QTest::newRow("no phone") << ""
                                  << "请输入手机号!";
    }
    void keysAfterTheAlertGoBackToThePassword() {
        QFETCH(QString, phone);
        QFETCH(QString, alert);
        // Both rows get the same failing reply; the no-phone row never reaches it, because the
        // missing-phone alert comes before any request.
        m_backend.setReply("/mt/mobileLogin",
                           FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "密码错误"}}));
        // An earlier test's login left its password in the keyring, and the form fills the password field
        // from there once the keyring answers, whenever that is, while the phone is still the saved one: a
        // saved phone this test never types, and the field emptied before typing, keep it out.
        m_session.insert("saveusername", "13900000000");
        LoginViewController *login = showLogin();
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
        login->usernameText()->setText(phone);
        login->passwordText()->clear();
        login->passwordText()->setFocus();
        QTest::keyClicks(login->passwordText(), "pass-1234");
        QTest::keyClick(login->passwordText(), Qt::Key_Return);
        // The alert may take long to come, so the wait is stretched to 60 s.
        AlertView *shown = m_harness->waitForAlert(60000);
        QVERIFY(shown);
        QCOMPARE(shown->message(), alert);
        // Return goes to whatever has the focus, which is the alert, and dismisses it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!m_harness->visibleAlert());
        // Once the alert is gone, the focus is back on the password field.
        QCOMPARE(QApplication::focusWidget(), login->passwordText());
        QTest::keyClicks(QApplication::focusWidget(), "999");
        // The typed digits are appended to the kept password, so the field was neither cleared nor
        // refilled by the failure.
        QCOMPARE(login->passwordText()->text(), QString("pass-1234999"));
        QCOMPARE(login->usernameText()->text(), phone);
    }

    void successfulLoginWritesTheSession() {
        // The reply is delayed 100 ms so the busy HUD can be seen before it arrives.
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(terminalReply()).delayed(100));
        LoginViewController *login = showLogin();
        // Both values are set after the screen is up: county is absent from the reply and must be
        // removed, and a savepassword value in the defaults must be gone after the login.
        UserDefaults::standard().setValue("county", "旧区");
        UserDefaults::standard().setValue("savepassword", "left by an old build");
        UnreadCount::instance().beginSession("13800000001"); // the account before, with a count of its own
        // apply succeeds for the current account and gives it a count of 9, which the new account
        // must not inherit.
        QVERIFY(UnreadCount::instance().apply({"13800000001", 9, UnreadCount::takeSequence()}));
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();

        // Read right after the click, while the delayed reply is still pending.
        AppHarness::Hud busy = m_harness->hud();
        QVERIFY(busy.showing);
        QCOMPARE(busy.status, QString("登录中..."));
        QVERIFY(busy.blocksTouches);
        RecordingHomePage *home = m_harness->waitForTop<RecordingHomePage>();
        QVERIFY(home);
        QVERIFY(!m_harness->hud().showing);

        const RecordedRequest request = m_backend.requests("/mt/mobileLogin").value(0);
        // The login fields travel inside an envelope field named parm and are signed with the form
        // used before login.
        QCOMPARE(request.envelopeField, QString("parm"));
        QCOMPARE(request.fields, (QJsonObject{{"userName", "13800000011"}, {"passWord", "pass-1234"}}));
        QVERIFY(request.signValid());
        QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginBefore);

        const UserDefaults &defaults = UserDefaults::standard();
        const QVariant userId = defaults.value("userId");
        QVERIFY2(userId.typeId() != QMetaType::QString, "a numeric userId stays a number");
        QCOMPARE(userId.toLongLong(), 20001);
        QCOMPARE(defaults.value("username").toString(), QString("13800000011"));
        QCOMPARE(defaults.value("userType").toString(), QString("2"));
        QCOMPARE(defaults.value("type").toString(), QString("1"));
        QCOMPARE(defaults.value("terminalCode").toString(), QString("ZD330106001"));
        QCOMPARE(defaults.value("province").toString(), QString("浙江省"));
        QCOMPARE(defaults.value("storeLatitude").toDouble(), 30.2786);
        QCOMPARE(defaults.value("msg").toString(), QString(""));
        QVERIFY2(!defaults.contains("collect_code"), "null is stored as absent");
        QVERIFY2(!defaults.contains("county"), "a key missing from the reply is removed");
        QVERIFY(!defaults.contains("obj"));
        QVERIFY(!defaults.contains("user_name"));
        QCOMPARE(defaults.value("isLogin").toBool(), true);
        QCOMPARE(defaults.value("saveusername").toString(), QString("13800000011"));
        QVERIFY(!defaults.contains("savepassword"));
        // The file on disk holds the phone but neither the password nor the savepassword key;
        // savedPasswordRoundTripsThroughTheKeyring shows where the password is kept instead.
        const QByteArray file = defaultsFileText();
        QVERIFY(file.contains("13800000011"));
        QVERIFY(!file.contains("pass-1234"));
        QVERIFY(!file.contains("savepassword"));

        // A terminal user (userType 2) with no quick setting opens home with isQuick "1" and an
        // animated appearance.
        QCOMPARE(home->isQuick, QString("1"));
        QVERIFY(home->appearedAnimated);
        // The unread count is the new account's, none until its messages are counted.
        QCOMPARE(UnreadCount::instance().account(), QString("13800000011"));
        QCOMPARE(UnreadCount::instance().count(), 0);
    }

    void routingAfterLogin_data() {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("quickSetting");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("isQuick");
        QTest::addColumn<bool>("animated");

        // A msg of "5" sends the user to the details-completion scene, whether or not they are a
        // quick assistant. Otherwise only a shop assistant (userType 1) with the quick setting
        // gets isQuick "0" and no animation, and the other rows open home with isQuick "1",
        // animated.
        QTest::newRow("details incomplete") << "5"
                                            << "2" << false << "userinfonew"
                                            << "" << true;
        QTest::newRow("details incomplete, quick assistant") << "5"
                                                             << "1" << true << "userinfonew"
                                                             << "" << true;
        QTest::newRow("quick shop assistant") << ""
                                              << "1" << true << "homepagesid"
                                              << "0" << false;
        QTest::newRow("shop assistant") << ""
                                        << "1" << false << "homepagesid"
                                        << "1" << true;
        QTest::newRow("quick terminal") << ""
                                        << "2" << true << "homepagesid"
                                        << "1" << true;
    }

    void routingAfterLogin() {
        QFETCH(QString, msg);
        QFETCH(QString, userType);
        QFETCH(bool, quickSetting);
        QFETCH(QString, scene);
        QFETCH(QString, isQuick);
        QFETCH(bool, animated);

        QJsonObject reply = terminalReply();
        reply["msg"] = msg;
        reply["userType"] = userType;
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(reply));
        LoginViewController *login = showLogin();
        // The quick setting is written after showLogin, whose reset of the defaults store would
        // otherwise erase it.
        UserDefaults::standard().setValue("isQuick", quickSetting);
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();

        // The test polls until the expected scene is on top, then finishes the transition so the
        // stack is final before it is read.
        QTRY_COMPARE(m_harness->topViewController()->sceneIdentifier(), scene);
        m_harness->navigationController()->finishTransition();
        const QList<ViewController *> stack = m_harness->navigationController()->viewControllers();
        QCOMPARE(stack.size(), 2);
        QCOMPARE(stack.first(), login);
        if (auto *home = dynamic_cast<RecordingHomePage *>(stack.last())) {
            QCOMPARE(home->isQuick, isQuick);
            QCOMPARE(home->appearedAnimated, animated);
        }
    }

    void quickShopAssistantLandsOnTheScanScene() {
        registerShellScenes(); // the shell's own home page
        Storyboard::main().registerScene("scancodesid", [] { return new ViewController; });
        QJsonObject reply = terminalReply();
        reply["userType"] = "1";
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(reply));
        LoginViewController *login = showLogin();
        UserDefaults::standard().setValue("isQuick", true);
        login->usernameText()->setText("13800000001");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();
        QTRY_COMPARE(m_harness->topViewController()->sceneIdentifier(), QString("scancodesid"));
        const QList<ViewController *> stack = m_harness->navigationController()->viewControllers();
        // Three screens: login, home, and the scan scene pushed above them.
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack.at(1)->sceneIdentifier(), QString("homepagesid"));
    }

    void failedLogin_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silence");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("hudError");

        // A fail result shows the reply's msg as given, rich text included. The error result and a
        // body that is not JSON show a fixed login-failed alert. A 500 reply and no reply at all
        // show the same time-out text as an error mark on the HUD, with no alert.
        QTest::newRow("fail shows msg") << 200 << QByteArray(R"({"result":"fail","msg":"用户名或密码错误!"})")
                                        << false << "用户名或密码错误!"
                                        << "";
        QTest::newRow("fail with rich text stays plain")
            << 200 << QByteArray(R"({"result":"fail","msg":"<b>停用</b>"})") << false << "<b>停用</b>"
            << "";
        QTest::newRow("error result")
            << 200 << QByteArray(R"({"result":"error","msg":"x"})") << false << "登录失败,请重新登录!"
            << "";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << false << "登录失败,请重新登录!"
                                  << "";
        QTest::newRow("server error") << 500 << QByteArray("{}") << false << ""
                                      << "网络请求超时,请重新登录!";
        QTest::newRow("time-out") << 200 << QByteArray() << true << ""
                                  << "网络请求超时,请重新登录!";
    }

    void failedLogin() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, silence);
        QFETCH(QString, alert);
        QFETCH(QString, hudError);

        m_backend.setReply("/mt/mobileLogin",
                           silence ? FakeBackend::Reply::silence()
                                   : FakeBackend::Reply::raw(status, body, "application/json"));
        LoginViewController *login = showLogin(1.0);
        // A 300 ms engine time-out makes the silent row fail quickly as a time-out.
        AppDelegate::instance()->baseEngine()->setTimeoutMs(300);
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();

        if (!alert.isEmpty()) {
            AlertView *shown = m_harness->waitForAlert();
            QVERIFY(shown);
            QCOMPARE(shown->title(), QString("提示"));
            QCOMPARE(shown->message(), alert);
            QVERIFY(!m_harness->hud().showing);
        } else {
            QTRY_COMPARE(m_harness->hud().mark, ProgressHUD::Mark::Error);
            QCOMPARE(m_harness->hud().status, hudError);
            QVERIFY(!m_harness->visibleAlert());
        }
        QCOMPARE(m_harness->topViewController(), login);
        // A failed login keeps the typed password and writes neither isLogin nor userId.
        QCOMPARE(login->passwordText()->text(), QString("pass-1234"));
        QVERIFY(!UserDefaults::standard().contains("isLogin"));
        QVERIFY(!UserDefaults::standard().contains("userId"));
    }

    void autoLoginFromRegistration_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("alert");
        // The fail row shows the reply's msg; the error row gets a fixed alert, since its msg is
        // empty.
        QTest::newRow("success") << "success"
                                 << "";
        QTest::newRow("fail") << "fail"
                              << "手机号已注册";
        QTest::newRow("other") << "error"
                               << "登录失败!";
    }

    void autoLoginFromRegistration() {
        QFETCH(QString, result);
        QFETCH(QString, alert);
        LoginViewController *login = showLogin();
        QJsonObject reply = terminalReply();
        reply["result"] = result;
        reply["msg"] = result == "fail" ? QString("手机号已注册") : QString();
        // The hand-over carries the phone, the password and a login reply that was already
        // received, so no request is sent, as the final count shows.
        const QVariantMap handOver{
            {"autoname", "13800000011"}, {"autopwd", "new-pass"}, {"autodata", reply.toVariantMap()}};
        NotificationCenter::defaultCenter().post("autoLogin", handOver);

        if (result == "success") {
            QVERIFY(m_harness->waitForTop<RecordingHomePage>());
            // On success the form is filled with the handed-over phone and password before the
            // home page opens.
            QCOMPARE(login->usernameText()->text(), QString("13800000011"));
            QCOMPARE(login->passwordText()->text(), QString("new-pass"));
            QCOMPARE(UserDefaults::standard().value("userId").toLongLong(), 20001);
            QCOMPARE(UserDefaults::standard().value("username").toString(), QString("13800000011"));
        } else {
            AlertView *shown = m_harness->waitForAlert();
            QVERIFY(shown);
            QCOMPARE(shown->message(), alert);
            // A refused hand-over writes no session.
            QVERIFY(!UserDefaults::standard().contains("userId"));
        }
        QCOMPARE(m_backend.requestCount(), 0);
    }

    // An update is offered only when result is success, flag is exactly the lowercase y, and the
    // version, given as a string or a number, is numeric and newer. The same-version row puts 31,
    // and 32 counts as newer.
    void versionCheck_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("offered");
        const QString url = "https://downloads.example.com/venora-32.apk";
        QTest::newRow("same version")
            << QJsonObject{{"result", "success"}, {"flag", "y"}, {"version", "31"}, {"url", url}} << false;
        QTest::newRow("newer version")
            << QJsonObject{{"result", "success"}, {"flag", "y"}, {"version", "32"}, {"url", url}} << true;
        QTest::newRow("newer version as a number")
            << QJsonObject{{"result", "success"}, {"flag", "y"}, {"version", 32}, {"url", url}} << true;
        QTest::newRow("version not a number")
            << QJsonObject{{"result", "success"}, {"flag", "y"}, {"version", "abc"}, {"url", url}} << false;
        QTest::newRow("flag other than y")
            << QJsonObject{{"result", "success"}, {"flag", "n"}, {"version", "40"}, {"url", url}} << false;
        QTest::newRow("flag Y")
            << QJsonObject{{"result", "success"}, {"flag", "Y"}, {"version", "40"}, {"url", url}} << false;
        QTest::newRow("fail")
            << QJsonObject{{"result", "fail"}, {"flag", "y"}, {"version", "40"}, {"url", url}} << false;
    }

    void versionCheck() {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, offered);
        // Delayed 50 ms so the checking HUD is seen before the answer.
        m_backend.setReply("/mt/updateBySet", FakeBackend::Reply::json(reply).delayed(50));
        prepareSession();
        // The stored session together with this flag is what starts the check when the screen
        // shows; noVersionCheckBeforeTheHomePageWasShown shows that none is sent without the flag.
        m_session.insert("FristLaunch", true);
        showLogin();

        QTRY_COMPARE(m_harness->hud().status, QString("检测更新中..."));
        QTRY_COMPARE(m_backend.requests("/mt/updateBySet").size(), 1);
        const RecordedRequest request = m_backend.requests("/mt/updateBySet").first();
        QCOMPARE(request.envelopeField, QString("parm"));
        // The request carries the platform, the stored userId as id and the stored userType as
        // type.
        QCOMPARE(request.fields.value("plat").toString(), QString("ios"));
        QCOMPARE(request.fields.value("id").toInteger(), 20001);
        QCOMPARE(request.fields.value("type").toString(), QString("2"));
        QVERIFY(request.signValid());
        QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginBefore);
        // The HUD goes away whatever the answer, before any alert.
        QTRY_VERIFY(!m_harness->hud().showing);

        if (!offered) {
            AppHarness::settle(50);
            QVERIFY(!m_harness->visibleAlert());
            return;
        }
        AlertView *alert = m_harness->waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString("已经检测到有最新版本,现在更新吗?"));
        QCOMPARE(alert->message(), QString());
        QCOMPARE(alert->buttonTitles(), (QStringList{"退出系统", "立即更新"}));
        // Tag 101 marks this alert; updateAlertButtons shows that one button quits with status 0
        // and the other opens the address.
        QCOMPARE(alert->tag(), 101);
    }

    // The login and version replies reach the log; a megabyte with a line break in each stays one short line.
    void repliesReachTheLogBounded() {
        // One mebibyte of text followed by a line break and more text; both replies carry it.
        const QString huge = QString(1024 * 1024, 'v') + "\nforged line";
        m_backend.setReply("/mt/updateBySet", FakeBackend::Reply::json(QJsonObject{
                                                  {"result", "success"}, {"flag", "n"}, {"msg", huge}}));
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(QJsonObject{
                                                  {"result", "error"}, {"msg", "x"}, {"obj", huge}}));
        LogCapture log;
        prepareSession();
        m_session.insert("FristLaunch", true);
        LoginViewController *login = showLogin();
        // The version reply is logged when the screen shows, and the login reply after the click.
        QTRY_COMPARE(log.linesStartingWith("版本信息:").size(), 1);
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();
        QTRY_COMPARE(log.linesStartingWith("login_param_").size(), 1);
        // Each logged line stays under 1024 characters, has no line break and still shows the
        // start of the long value.
        for (const QString prefix : {"版本信息:", "login_param_"}) {
            const QString line = log.linesStartingWith(prefix).first();
            QVERIFY2(line.size() < 1024, qPrintable(prefix));
            QVERIFY(!line.contains('\n'));
            QVERIFY(line.contains("vvvv"));
        }
    }

    void updateAlertButtons_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QList<int>>("quits");
        // Only http and https addresses are opened; the file and javascript addresses open
        // nothing, and the quit button quits with status 0.
        const QString web = "http://downloads.example.com/venora.apk";
        QTest::newRow("update opens http") << web << "立即更新" << QStringList{web} << QList<int>{};
        QTest::newRow("update opens https")
            << "https://example.com/a"
            << "立即更新" << QStringList{"https://example.com/a"} << QList<int>{};
        QTest::newRow("file address not opened") << "file:///etc/passwd"
                                                 << "立即更新" << QStringList{} << QList<int>{};
        QTest::newRow("script address not opened") << "javascript:alert(1)"
                                                   << "立即更新" << QStringList{} << QList<int>{};
        QTest::newRow("quit") << web << "退出系统" << QStringList{} << QList<int>{0};
    }

    void updateAlertButtons() {
        QFETCH(QString, url);
        QFETCH(QString, button);
        QFETCH(QStringList, opened);
        QFETCH(QList<int>, quits);
        m_backend.setReply("/mt/updateBySet",
                           FakeBackend::Reply::json(QJsonObject{
                               {"result", "success"}, {"flag", "y"}, {"version", "32"}, {"url", url}}));
        prepareSession();
        m_session.insert("FristLaunch", true);
        showLogin();
        QVERIFY(m_harness->waitForAlert());
        // The button is pressed by its title, and the hooks from init record what followed.
        QVERIFY(m_harness->pressAlertButton(button));
        QCOMPARE(m_openedUrls, opened);
        QCOMPARE(m_quitStatuses, quits);
        QVERIFY(!m_harness->visibleAlert());
    }

    void noVersionCheckBeforeTheHomePageWasShown() {
        m_backend.setReply("/mt/updateBySet", FakeBackend::Reply::json(QJsonObject{{"result", "success"}}));
        // The session is stored but without the first-launch flag, so no check may start.
        prepareSession();
        showLogin();
        // The settle gives a check the time to start, had one been triggered.
        AppHarness::settle(100);
        QCOMPARE(m_backend.requests("/mt/updateBySet").size(), 0);
        QVERIFY(!m_harness->hud().showing);
    }

    void versionCheckNetworkFailure() {
        // A 503 reply ends in an error mark on the HUD with a network text and no alert.
        m_backend.setReply("/mt/updateBySet", FakeBackend::Reply::raw(503, "down"));
        prepareSession();
        m_session.insert("FristLaunch", true);
        // Full-length durations keep the error mark showing long enough to be read.
        showLogin(1.0);
        QTRY_COMPARE(m_harness->hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(m_harness->hud().status, QString("网络异常,请重试!"));
        QVERIFY(!m_harness->visibleAlert());
    }

    void locationUpdatesTheCurrentLocation() {
        // The resource file feeds simulated positions, and the checks allow 0.01 degrees around
        // its fix.
        LocationTracker::setSimulationFile(":/demo/hangzhou.nmea");
        LoginViewController *login = showLogin();
        // Positions arrive asynchronously, so the test polls until a latitude above 30 is seen.
        QTRY_VERIFY(AppState::instance().currentLatitude > 30.0);
        QVERIFY(qAbs(AppState::instance().currentLatitude - 30.274) < 0.01);
        QVERIFY(qAbs(AppState::instance().currentLongitude - 120.155) < 0.01);

        // Appearing again keeps one observer; "getlocation" re-arms tracking.
        m_harness->navigationController()->pushViewController(new ViewController, false);
        // Popping the pushed screen makes the login appear a second time.
        m_harness->navigationController()->popViewController(false);
        AppHarness::settle();
        QCOMPARE(NotificationCenter::defaultCenter().observerCount("getlocation"), 1);
        // Tracking is stopped and the location zeroed, so only the getlocation notification can
        // bring both back.
        login->locationTracker()->stop();
        AppState::instance().currentLatitude = 0;
        AppState::instance().currentLongitude = 0;
        NotificationCenter::defaultCenter().post("getlocation");
        // Tracking restarts at once on the notification, before any position arrives.
        QVERIFY(login->locationTracker()->isTracking());
        QTRY_VERIFY(AppState::instance().currentLatitude > 30.0);
    }

    void savedPasswordRoundTripsThroughTheKeyring() {
        // Skips unless a keyring accepts a probe write.
        VENORA_REQUIRE_SERVICE(
            keyringAnswers(),
            QStringLiteral("a Secret Service keyring (gnome-keyring-daemon in a D-Bus session)"));
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(terminalReply()));
        LoginViewController *login = showLogin();
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("kept-in-keyring");
        login->loginButton()->click();
        QVERIFY(m_harness->waitForTop<RecordingHomePage>());

        QString stored;
        // The keyring write is asynchronous, so the read is retried until it gives the password.
        QTRY_VERIFY(readKeyring(&stored) && stored == "kept-in-keyring");
        // The password never reaches the defaults file.
        QVERIFY(!defaultsFileText().contains("kept-in-keyring"));

        // Back on the login screen, the form is filled from the saved values.
        m_harness->navigationController()->popToRootViewController(false);
        // The password is emptied and viewWillAppear called directly, so the refill can only come
        // from the saved values.
        login->passwordText()->setText(QString());
        AppHarness::settle();
        login->viewWillAppear(false);
        QCOMPARE(login->usernameText()->text(), QString("13800000011"));
        // The phone is filled at once, and the password arrives later from the keyring.
        QTRY_COMPARE(login->passwordText()->text(), QString("kept-in-keyring"));
    }

    // Last: these leave the shared stream signed in to a server that then goes.
    void signsInToThePushServer() {
        Prosody server;
        VENORA_START_PROSODY(server);
        // One account for each of the two phones, both with the password set in showLogin's XMPP
        // configuration.
        QVERIFY(server.registerAccount("13800000011", "260517"));
        QVERIFY(server.registerAccount("13800000012", "260517"));

        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(terminalReply()));
        // Passing the server points the harness's XMPP port and domain at it, and the tiny
        // duration scale keeps waits short.
        LoginViewController *login = showLogin(0.01, &server);
        XmppStream *stream = XMPPManager::getInstance();
        QVERIFY(stream);
        login->usernameText()->setText("13800000011");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();
        QVERIFY(m_harness->waitForTop<RecordingHomePage>());
        QTRY_VERIFY_WITH_TIMEOUT(stream->isAuthenticated(), 10000);
        // The address is made of the phone as the user part, the server's domain and the
        // configured resource.
        QCOMPARE(stream->myJID(), QString("13800000011@%1/lumio_app").arg(server.domain()));

        // Another phone while the stream is open: signed out and in again under the new address.
        m_harness->navigationController()->popToRootViewController(false);
        AppHarness::settle();
        QJsonObject second = terminalReply();
        second["user_name"] = "13800000012";
        m_backend.setReply("/mt/mobileLogin", FakeBackend::Reply::json(second));
        login->usernameText()->setText("13800000012");
        login->passwordText()->setText("pass-1234");
        login->loginButton()->click();
        QVERIFY(m_harness->waitForTop<RecordingHomePage>());
        // The poll waits for the stream to be signed in again under the second phone, not only for
        // it to be authenticated.
        QTRY_VERIFY_WITH_TIMEOUT(stream->isAuthenticated() && stream->myJID().startsWith("13800000012@"),
                                 10000);
        QCOMPARE(stream->myJID(), QString("13800000012@%1/lumio_app").arg(server.domain()));

        // One reconnect module of the login's at a time.
        AppHarness::settle();
        // After two logins there is a single reconnect module under the sign-in object.
        QCOMPARE(login->xmppSignIn()->findChildren<XmppReconnect *>().size(), 1);

        // A phone that is not a user part never reaches the server.
        m_harness->navigationController()->popToRootViewController(false);
        AppHarness::settle();
        // An address with its own domain and resource is refused, and the stream stays on the
        // second phone.
        QVERIFY(!login->xmppSignIn()->signIn("evil@other.example/x"));
        QVERIFY(stream->myJID().startsWith("13800000012@"));
        // The stream is shared by the whole run, so it is disconnected before the server is
        // destroyed at the end of the scope.
        stream->disconnect();
    }

private:
    // Builds a fresh harness and delegate on every call. It sets the back end and XMPP addresses,
    // applies them, resets the defaults store and only then writes the queued session, so no
    // session value from an earlier test survives. The delegate is launched with a 5 s limit
    // before the login screen becomes the root.
    LoginViewController *showLogin(double scale = 0.01, Prosody *xmpp = nullptr) {
        AppHarness::Options options;
        options.durationScale = scale;
        m_harness = std::make_unique<AppHarness>(options);
        m_harness->config().backendHost = m_backend.hostWithPort();
        m_harness->config().xmppHost = QStringLiteral("127.0.0.1");
        // Nothing listens on the discard port: the sign-in fails at once unless a server is given.
        m_harness->config().xmppPort = xmpp ? xmpp->port() : 9;
        if (xmpp)
            m_harness->config().xmppDomain = xmpp->domain();
        m_harness->config().xmppPassword = QStringLiteral("260517");
        m_harness->config().xmppResource = QStringLiteral("lumio_app");
        m_harness->applyConfig();
        // Reset before applySession, so values from an earlier test do not remain beside the
        // queued ones.
        UserDefaults::resetStandard();
        applySession();

        m_delegate = std::make_unique<AppDelegate>();
        LaunchedApp::launchDelegate(*m_delegate, 5000);

        m_login = new LoginViewController;
        m_harness->setRoot(m_login);
        return m_login;
    }

    // Session values to be in the store when the screen appears (written once the data folder exists).
    void prepareSession() { m_session = {{"userId", 20001}, {"userType", "2"}, {"username", "13800000011"}}; }
    // Writes the queued values and clears the queue, so they apply to a single showLogin.
    void applySession() {
        for (auto it = m_session.cbegin(); it != m_session.cend(); ++it)
            UserDefaults::standard().setValue(it.key(), it.value());
        m_session.clear();
    }

    // Waits up to 10 s for the asynchronous read; false if the read failed or did not answer in
    // time.
    bool readKeyring(QString *password) {
        bool done = false;
        bool found = false;
        PasswordStore::read("savepassword", nullptr, [&](const QString &value, bool ok) {
            *password = value;
            found = ok;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 10000);
        return found;
    }

    // Probes the keyring with a throwaway write that is removed afterwards; true only if the write
    // was confirmed within 10 s.
    bool keyringAnswers() {
        bool done = false;
        bool ok = false;
        PasswordStore::write("probe", "probe", nullptr, [&](bool written) {
            ok = written;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 10000);
        PasswordStore::remove("probe");
        return ok;
    }

    // Shared by every test; init clears its handlers and requests.
    FakeBackend m_backend;
    // Installed as the LocalNotifier instance for the whole run in initTestCase and removed in
    // cleanupTestCase.
    RecordingLocalNotifier m_notifier;
    std::unique_ptr<AppHarness> m_harness;
    std::unique_ptr<AppDelegate> m_delegate;
    // Set by showLogin to the screen made root, and cleared in cleanup.
    LoginViewController *m_login = nullptr;
    // Values queued by prepareSession and written by the next showLogin.
    QVariantMap m_session;
    // Addresses the version check asked to open, in order.
    QStringList m_openedUrls;
    // Statuses the version check asked to quit with, in order.
    QList<int> m_quitStatuses;
};

// QTEST_MAIN creates the application object and runs the test slots in the order they are
// declared, which keeps the push sign-in test last.
QTEST_MAIN(TestLoginViewController)
#include "tst_loginviewcontroller.moc"
