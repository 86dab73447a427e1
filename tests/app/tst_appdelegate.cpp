/*
 * Tests the application delegate's launch and life cycle. Each test uses its own temporary data
 * folder, a built-in config with no launch pause, reset app state and defaults, and a recording
 * notifier as the LocalNotifier instance. Launch records a list of named steps, while the database
 * file set-up runs later on the shared DatabaseWorker thread. Several tests block that thread to
 * show that screens still appear and that pushes and reads queue behind the set-up and its purge.
 * Other tests cover base URL schemes, the permission path by system version, the badge or window
 * title across login and logout, and the one-time alerts for a locked or damaged file.
 */
#include "app/AppDelegate.h"
#include "app/LaunchScreen.h"
#include "app/NotificationPermission.h"
#include "app/PushMessageReceiver.h"
#include "app/ScanUploadService.h"
#include "app/SessionLogout.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/UnreadCount.h"
#include "net/BaseEngine.h"
#include "platform/device/DBusLocalNotifier.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhoneWindow.h"
#include "platform/screens/ViewController.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "store/DatabaseUtil.h"
#include "store/DatabaseWorker.h"
#include "ui/shell/common/BadgeLabel.h"
#include "ui/shell/home/HomePageViewController.h"
#include "ui/shell/messages/MessageCategory.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <future>
#include <memory>

namespace {
const QString FirstAccount = QStringLiteral("13800000011");
const QString NextAccount = QStringLiteral("13800000013");

// Builds a scan record for user "u" at terminal "t", dated by day only as yyyy-MM-dd, the same
// form the raw SQL inserts below use.
CodeRecord scanRecord(const QString &code, const QDate &day) {
    CodeRecord record;
    record.userId = "u";
    record.barCode = code;
    record.terminalCode = "t";
    record.state = 0;
    record.time = day.toString("yyyy-MM-dd");
    return record;
}

// Launch options with console redirection and the crash handler turned off; the pause test builds
// the same options by hand.
AppDelegate::LaunchOptions testLaunch() {
    AppDelegate::LaunchOptions options;
    options.redirectConsole = false;
    options.installCrashHandler = false;
    return options;
}

// Launches and waits for the set-up of the database file, which runs on the database thread.
bool launchAndSetUp(AppDelegate &delegate) {
    // The && stops at a failed launch without waiting; otherwise the poll allows up to 60 s for
    // the set-up to finish.
    return delegate.didFinishLaunching(testLaunch()) &&
           QTest::qWaitFor([&delegate] { return delegate.isDatabaseSetUp(); }, 60000);
}
} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT
private slots:
    // A new folder per test gives each test a fresh database file, and a pause of 0 lets
    // didFinishLaunching run every step before it returns, unlike the 150 ms pause test.
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        AppPaths::setDataFolder(m_home->path());
        QVERIFY(AppPaths::ensureCreated());
        AppConfig config = AppConfig::builtIn();
        config.launchPauseMs = 0;
        AppConfig::setCurrent(config);
        AppState::reset();
        UserDefaults::resetStandard();
        // The recording notifier becomes the global instance so permission and badge calls land in
        // m_notifier, and clear() drops calls left by an earlier test.
        LocalNotifier::setInstance(&m_notifier);
        m_notifier.clear();
    }
    // The global is unset so nothing reaches the member notifier through it after the test.
    void cleanup() { LocalNotifier::setInstance(nullptr); }

    void launchRunsItsStepsInOrder() {
        AppConfig config = AppConfig::current();
        // A distinctive value, checked at the end, shows that the stable-session time reaches the
        // XMPP reconnect object from the config.
        config.xmppStableSessionMs = 45000;
        AppConfig::setCurrent(config);
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunching(testLaunch()));
        // The labels are compared exactly as the delegate records them, spelling included.
        const QStringList expected{"pause",
                                   "constants",
                                   "exceptionHandler",
                                   "redirectNSlogToDocumentFolder",
                                   "initNetWroks",
                                   "initdata",
                                   "initDB",
                                   "initNav",
                                   "initxmpp",
                                   "keyboardManager",
                                   "notificationPermission"};
        QCOMPARE(delegate.launchSteps(), expected);
        QCOMPARE(AppState::instance().appVersionCode, 31);
        QVERIFY(AppState::instance().releaseFlag);
        // Both base URLs come from the configured backend host, and the web base equals the image
        // base.
        QCOMPARE(AppState::instance().imageBaseUrl, "http://" + AppConfig::current().backendHost);
        QCOMPARE(AppState::instance().webBaseUrl, AppState::instance().imageBaseUrl);
        QCOMPARE(delegate.mapServiceKey(), AppConfig::current().mapReleaseKey);
        QVERIFY(delegate.baseEngine());
        QCOMPARE(delegate.baseEngine3()->hostName(), QString("0.0.0.0"));
        QVERIFY(!AppState::instance().networkReachable);
        // Launch asks permission once, by the requestAuthorization path that the version table
        // below gives for 10.0.
        QCOMPARE(m_notifier.callNames(), QStringList{"requestAuthorization"});
        QCOMPARE(delegate.xmppReconnect()->stableSessionMs(), 45000);
        // The file appears only after the set-up on the database thread, so its existence is
        // checked after polling for that set-up.
        QTRY_VERIFY(delegate.isDatabaseSetUp());
        QVERIFY(QFile::exists(AppPaths::documents() + "/venora.sqlite"));
    }

    // The user's back waits for a scan send the screen had the upload service make, as it waits for the
    // screen's own changes, until the screen has heard how it ended.
    void backWaitsForTheScreensScanSend() {
        AppConfig config = AppConfig::current();
        // A failing send still has to release the screen, and the error callback is the signal
        // that it ended.
        config.backendHost = QStringLiteral("127.0.0.1:9"); // nothing listens there: the send fails
        AppConfig::setCurrent(config);
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunching(testLaunch()));
        ViewController screen;
        ViewController other;
        bool heard = false;
        // The screen is passed to the send; other has no send and shows that the hold on going
        // back applies only to that screen.
        delegate.scanUploadService()->upload("/mt/s", {}, ScanUploadService::MarkMode::FirstNamedCode, "7",
                                             &screen, {}, [&heard](const NetworkError &) { heard = true; });
        QVERIFY(!screen.mayGoBack());
        QVERIFY(other.mayGoBack());
        // heard is set only by the callback, so the check that follows runs after the screen has
        // been told of the failure.
        QTRY_VERIFY_WITH_TIMEOUT(heard, 60000);
        QVERIFY(screen.mayGoBack());
    }

    void baseUrlsFollowTheBackendScheme_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https"
                               << "https://venora.example.cn:8443";
        QTest::newRow("http") << "http"
                              << "http://venora.example.cn:8443";
        // An empty scheme falls back to http.
        QTest::newRow("none given") << ""
                                    << "http://venora.example.cn:8443";
    }
    void baseUrlsFollowTheBackendScheme() {
        QFETCH(QString, scheme);
        QFETCH(QString, expected);
        AppConfig config = AppConfig::current();
        config.backendHost = "venora.example.cn:8443";
        config.backendScheme = scheme;
        AppConfig::setCurrent(config);
        AppDelegate delegate;
        QVERIFY(launchAndSetUp(delegate));
        QCOMPARE(AppState::instance().imageBaseUrl, expected);
        QCOMPARE(AppState::instance().webBaseUrl, expected);
        // Request URLs are built on the same base, so the path follows the host and port directly.
        QCOMPARE(delegate.baseEngine()->urlForPath("/mt/s").toString(), expected + "/mt/s");
    }

    void launchShowsItsScreenAndPausesWithoutBlocking() {
        AppConfig config = AppConfig::current();
        config.launchPauseMs = 150;
        AppConfig::setCurrent(config);
        AppDelegate delegate;
        AppDelegate::LaunchOptions options;
        options.redirectConsole = false;
        options.installCrashHandler = false;
        connect(&delegate, &AppDelegate::launchFinished, &delegate,
                [&delegate] { delegate.makeKeyAndVisible(); });
        // The launch screen is shown before launch starts, so it is visible throughout the pause.
        PhoneWindow *window = delegate.showLaunchScreen();
        QVERIFY(window->isVisible());
        QVERIFY(window->findChild<LaunchScreen *>());

        QElapsedTimer timer;
        timer.start();
        delegate.didFinishLaunching(options);
        // With a 150 ms pause, didFinishLaunching returns having recorded only the pause step.
        QCOMPARE(delegate.launchSteps(), QStringList{"pause"});
        bool eventLoopRan = false;
        // A zero-delay timer firing proves the event loop kept running during the pause, so the
        // pause does not block.
        QTimer::singleShot(0, this, [&eventLoopRan] { eventLoopRan = true; });
        QTRY_VERIFY(eventLoopRan);
        QVERIFY(!delegate.isLaunched());

        QTRY_VERIFY(delegate.isLaunched());
        // The other 10 steps run after at least 150 ms, for 11 in all, and the same window now
        // holds the navigation stack instead of the launch screen.
        QVERIFY(timer.elapsed() >= 150);
        QCOMPARE(delegate.launchSteps().size(), 11);
        QCOMPARE(delegate.window(), window);
        QVERIFY(window->rootNavigationController());
        QVERIFY(!window->findChild<LaunchScreen *>());
        QTRY_VERIFY(delegate.isDatabaseSetUp());
    }

    // The check of the file reads all of it: the window and the first screen show without waiting for it,
    // and a read a screen makes then comes after the set-up and its purge.
    void screensShowBeforeTheFileIsSetUp() {
        {
            // The first launch creates the file and its tables, and its scope ends before the
            // records are inserted.
            AppDelegate first;
            QVERIFY(launchAndSetUp(first));
        }
        const QDate today = QDateTime::currentDateTimeUtc().date();
        // Dated 9 and 2 days back, on either side of the purge limit, so a later read shows
        // whether the purge ran before it.
        DatabaseUtil().InsertCodeRecord(scanRecord("00000000000000000011", today.addDays(-9)));
        DatabaseUtil().InsertCodeRecord(scanRecord("00000000000000000012", today.addDays(-2)));

        QSemaphore gate;
        AppDelegate second;
        // This job holds the database thread on the semaphore, so the second delegate's set-up
        // queues behind it.
        DatabaseWorker::shared().run([&gate](DatabaseUtil &) { gate.acquire(); });
        // The guard releases the gate if a check returns early, so the worker is not left blocked
        // after the test.
        auto held = qScopeGuard([&gate] { gate.release(); });
        connect(&second, &AppDelegate::launchFinished, &second, [&second] { second.makeKeyAndVisible(); });
        PhoneWindow *window = second.showLaunchScreen();
        // Launch completes and the window shows while the set-up is still stuck behind the gate.
        QVERIFY(second.didFinishLaunching(testLaunch()));
        QVERIFY(second.isLaunched());
        QVERIFY(window->rootNavigationController());
        QVERIFY(!window->findChild<LaunchScreen *>());
        // Nothing of the set-up has run yet: the old record is still there.
        QVERIFY(!second.isDatabaseSetUp());
        // A separate DatabaseUtil on the test thread answers now, without going through the
        // blocked worker.
        QCOMPARE(DatabaseUtil().SearchCodeRecord(0, "u", "t").size(), 2);

        // Queued behind the set-up, this read runs only after the purge, so it sees one record:
        // the 2-day-old one.
        QFuture<QList<CodeRecord>> read = DatabaseWorker::shared().run(
            [](DatabaseUtil &database) { return database.SearchCodeRecord(0, "u", "t"); });
        // The guard is dismissed before the manual release so the gate is not released twice.
        held.dismiss();
        gate.release();
        QTRY_VERIFY(second.isDatabaseSetUp());
        QTRY_VERIFY(read.isFinished());
        QCOMPARE(read.result().size(), 1);
        QCOMPARE(read.result().first().barCode, QString("00000000000000000012"));
    }

    // A push that arrives while the file is being set up (a first launch, the file not made yet) is stored
    // once the set-up is done, not into a file without its tables.
    void pushDuringTheSetUpIsStoredAfterIt() {
        AppConfig config = AppConfig::current();
        config.pushSender = "push@venora.example.cn";
        AppConfig::setCurrent(config);
        UserDefaults::standard().setValue("username", "13800000021");

        // setUpHeld stays true while the gate blocks the worker, and the hook below sets
        // writtenWhileHeld if the receiver writes during that time.
        std::atomic<bool> setUpHeld = true;
        std::atomic<bool> writtenWhileHeld = false;
        QSemaphore gate;
        // Made before the guard, so the gate opens before it goes: it waits for the pushes it holds, and they
        // wait for the set-up.
        AppDelegate delegate;
        // The gate job is queued after the delegate is made, so the delegate's set-up has to wait
        // behind it.
        DatabaseWorker::shared().run([&gate](DatabaseUtil &) { gate.acquire(); });
        auto held = qScopeGuard([&gate] { gate.release(); });
        QVERIFY(delegate.didFinishLaunching(testLaunch()));
        delegate.pushMessageReceiver()->setBeforeWrite(
            [&] { writtenWhileHeld = writtenWhileHeld || setUpHeld; });
        XmppMessage push;
        // The push comes from the configured sender with a resource part, and its JSON body
        // carries the type 2, title, content and time checked below.
        push.from = "push@venora.example.cn/backend";
        push.id = "p-31";
        push.hasBody = true;
        push.body = R"({"sender":"积分系统","stime":"2026-03-04 05:06:07","type":2,"title":"活动通知",)"
                    R"("content":"满百盒赠礼"})";
        delegate.pushMessageReceiver()->didReceiveMessage(push);
        // Posted events are run so that anything the receiver queues is passed on while the gate
        // still holds the set-up.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        // Cleared before the gate opens, so a write after the set-up is not counted as a write
        // during it.
        setUpHeld = false;
        held.dismiss();
        gate.release();
        QTRY_VERIFY(delegate.isDatabaseSetUp());
        // Polled because the write lands on the worker after the set-up; exactly one type-2 row is
        // expected for the saved username.
        QTRY_COMPARE(DatabaseUtil().SearchMsgWithType(2, "13800000021").size(), 1);
        QVERIFY(!writtenWhileHeld);
        const OfMessage stored = DatabaseUtil().SearchMsgWithType(2, "13800000021").first();
        QCOMPARE(stored.msgtitle, QString("活动通知"));
        QCOMPARE(stored.content, QString("满百盒赠礼"));
        QCOMPARE(stored.stime, QString("2026-03-04 05:06:07"));
    }

    void permissionPathBySystemVersion_data() {
        QTest::addColumn<double>("version");
        QTest::addColumn<QStringList>("calls");
        // Per these rows, 8.0 takes the single remote-types call, 8.1 and 9.3 take the two-step
        // user-settings path, and 10.0 takes the authorization request.
        QTest::newRow("8.0") << 8.0 << QStringList{"registerForRemoteNotificationTypes"};
        QTest::newRow("8.1") << 8.1
                             << QStringList{"registerUserNotificationSettings",
                                            "registerForRemoteNotifications"};
        QTest::newRow("9.3") << 9.3
                             << QStringList{"registerUserNotificationSettings",
                                            "registerForRemoteNotifications"};
        QTest::newRow("10.0") << 10.0 << QStringList{"requestAuthorization"};
    }
    void permissionPathBySystemVersion() {
        QFETCH(double, version);
        QFETCH(QStringList, calls);
        // Called directly with a version, so each path is checked without a launch.
        NotificationPermission::request(m_notifier, version);
        QCOMPARE(m_notifier.callNames(), calls);
    }

    void badgeFollowsUnreadCountOnLifeCycle() {
        AppDelegate delegate;
        UnreadCount &unread = UnreadCount::instance();
        unread.beginSession(FirstAccount);
        // apply returns true here for the session's own account with a fresh sequence number.
        QVERIFY(unread.apply({FirstAccount, 3, UnreadCount::takeSequence()}));
        // The badge is set to 7 before each life-cycle call, so reading 3 or 5 afterwards proves
        // the call rewrote it from UnreadCount.
        m_notifier.setBadgeNumber(7);
        delegate.applicationDidEnterBackground();
        QCOMPARE(m_notifier.badgeNumber(), 3);
        m_notifier.setBadgeNumber(7);
        delegate.applicationWillEnterForeground();
        QCOMPARE(m_notifier.badgeNumber(), 3);
        QVERIFY(unread.apply({FirstAccount, 5, UnreadCount::takeSequence()}));
        m_notifier.setBadgeNumber(7);
        delegate.applicationDidBecomeActive();
        QCOMPARE(m_notifier.badgeNumber(), 5);
        // Logged out, the icon is given no count of the account that left.
        unread.endSession();
        delegate.applicationDidEnterBackground();
        // After endSession, the trip to background sets the badge to 0.
        QCOMPARE(m_notifier.badgeNumber(), 0);
    }

    // The title (the icon badge on a desktop) shows the count of the account logged in: the home page's count
    // at login, nothing after the logout, and nothing of that account for the next one, even from a recount
    // of the message centre that was still on the database thread at the logout.
    void windowTitleShowsTheCountOfTheAccountLoggedIn() {
        // The D-Bus notifier shows the badge in the window title, and the recording notifier is
        // put back at the end.
        DBusLocalNotifier notifier;
        LocalNotifier::setInstance(&notifier);
        AppDelegate delegate;
        QVERIFY(launchAndSetUp(delegate));
        PhoneWindow *window = delegate.makeKeyAndVisible();
        NavigationController *navigation = window->rootNavigationController();
        navigation->setViewControllers({new ViewController}, false);
        DatabaseUtil database;
        // Three unread messages, of types 1 to 3, for the first account give the count of 3
        // expected in the title.
        for (int type = 1; type <= 3; ++type) {
            OfMessage message;
            message.msgtitle = QStringLiteral("未读");
            message.type = type;
            message.username = FirstAccount;
            database.InsertMsg(message);
        }

        UserDefaults::standard().setValues(
            {{"username", FirstAccount}, {"userType", "1"}, {"isLogin", true}});
        UnreadCount::instance().beginSession(FirstAccount);
        auto *home = new HomePageViewController;
        home->setProperty("isQuick", "1");
        navigation->pushViewController(home, false);
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QString("积点通 (3)"), 10000);
        QCOMPARE(home->unreadlabel()->text(), QString("3"));

        std::promise<void> release;
        // The future is shared so the lambda can hold a copy; the job blocks the worker until
        // set_value, keeping the queued recount behind it across the logout.
        DatabaseWorker::shared().run([held = release.get_future().share()](DatabaseUtil &) { held.wait(); });
        // This recount for the first account waits behind the held job, so it can finish only
        // after the logout.
        MessageCategory::RefrechPushBadgeNumber();
        SessionLogout::logOut(navigation, false);
        // Logout clears the count from the title at once, and going to the background does not
        // bring it back.
        QCOMPARE(window->windowTitle(), QString("积点通"));
        delegate.applicationDidEnterBackground();
        QCOMPARE(window->windowTitle(), QString("积点通"));

        UserDefaults::standard().setValues({{"username", NextAccount}, {"isLogin", true}});
        UnreadCount::instance().beginSession(NextAccount);
        // The spies start after the next session begins, so they record only what the released
        // recounts produce.
        QSignalSpy counts(&UnreadCount::instance(), &UnreadCount::changed);
        QSignalSpy titles(window, &QWidget::windowTitleChanged);
        release.set_value();
        MessageCategory::RefrechPushBadgeNumber(); // the next account's own, landing after the held one
        // Both recounts now run: a single changed signal carrying 0 shows that only the next
        // account's own count landed.
        QVERIFY(counts.wait(10000));
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.first().first().toInt(), 0);
        QCOMPARE(window->windowTitle(), QString("积点通"));
        // Every title change is checked too, so the old count never briefly appears in the title.
        for (const QList<QVariant> &title : std::as_const(titles))
            QCOMPARE(title.first().toString(), QString("积点通"));
        LocalNotifier::setInstance(&m_notifier);
    }

    // On a desktop the badge is a count in the window title, after the application's name.
    void windowTitleKeepsTheNameBesideTheUnreadCount() {
        DBusLocalNotifier notifier;
        LocalNotifier::setInstance(&notifier);
        AppDelegate delegate;
        QVERIFY(launchAndSetUp(delegate));
        PhoneWindow *window = delegate.makeKeyAndVisible();
        QCOMPARE(window->windowTitle(), QString("积点通"));
        // The badge goes straight into the title: 6 adds " (6)", and 0 leaves the name alone.
        notifier.setBadgeNumber(6);
        QCOMPARE(window->windowTitle(), QString("积点通 (6)"));
        notifier.setBadgeNumber(0);
        QCOMPARE(window->windowTitle(), QString("积点通"));
    }

    void purgesOldScanRecordsAtLaunch() {
        // A record dated 8 days ago goes at launch; one from yesterday stays.
        {
            AppDelegate first;
            QVERIFY(launchAndSetUp(first));
        }
        // Rows are written with SQLite directly, outside DatabaseUtil, into the file made by the
        // first launch.
        const QString path = AppPaths::documents() + "/venora.sqlite";
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // The purge counts its eight days back from today in UTC, whatever the device's zone.
        const QDate today = QDateTime::currentDateTimeUtc().date();
        // The row from 8 days back is purged, and the one from 1 day back stays.
        const QString old = today.addDays(-8).toString("yyyy-MM-dd");
        const QString recent = today.addDays(-1).toString("yyyy-MM-dd");
        const QString sql =
            QString("INSERT INTO CodeRecord (userId, barCode, terminalCode, state, time) VALUES "
                    "('u','00000000000000000001','t',0,'%1'),('u','00000000000000000002','t',0,'%2')")
                .arg(old, recent);
        QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        AppDelegate second;
        QVERIFY(launchAndSetUp(second));

        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        // Reads every barcode left in the table after the second launch's purge.
        sqlite3_prepare_v2(db, "SELECT barCode FROM CodeRecord", -1, &statement, nullptr);
        QStringList codes;
        while (sqlite3_step(statement) == SQLITE_ROW)
            codes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        QCOMPARE(codes, QStringList{"00000000000000000002"});
    }

    // Another program holds the file locked at launch: the file is kept, nothing is purged, and the user is
    // told once the window shows.
    void lockedDatabaseIsKeptAndTheUserTold() {
        const QString path = AppPaths::documents() + "/venora.sqlite";
        {
            AppDelegate first;
            QVERIFY(launchAndSetUp(first));
        }
        sqlite3 *holder = nullptr;
        // This connection stands in for the other program holding the file.
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
        const auto letGo = qScopeGuard([&] { sqlite3_close(holder); });
        // A 9-day-old row that a purge would delete, so its survival shows the purge did not run.
        const QString old = QDateTime::currentDateTimeUtc().date().addDays(-9).toString("yyyy-MM-dd");
        QCOMPARE(
            sqlite3_exec(holder,
                         QString("INSERT INTO CodeRecord (userId, barCode, terminalCode, state, time) VALUES "
                                 "('h','00000000000000000003','t',0,'%1')")
                             .arg(old)
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        // An exclusive locking mode with an open exclusive transaction keeps other connections
        // from reading or writing the file until COMMIT.
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);

        // The clock scale is lowered for this test, and the guard sets it back to 1.0 even if a
        // check fails.
        Clock::setScale(0.05);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(1.0); });
        AppDelegate second;
        QVERIFY(launchAndSetUp(second));
        // The set-up has ended without an alert; the alert appears only once the window shows.
        QVERIFY(!AlertView::topVisible());
        second.makeKeyAndVisible();
        AlertView *alert = AlertView::topVisible();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("提示"));
        QCOMPARE(alert->message(), QStringLiteral("数据文件正被其他程序占用,请关闭该程序后重新打开"));
        QCOMPARE(alert->buttonTitles(), QStringList{"确定"});
        QVERIFY(alert->pressButton("确定"));

        // The lock is released before the checks so DatabaseUtil can read the file; exchange
        // leaves holder null for the guard, and sqlite3_close does nothing when given null.
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(std::exchange(holder, nullptr));
        // None of the database's files may be named as damaged, so the locked file was not moved
        // aside.
        QStringList files = QDir(AppPaths::documents()).entryList({"venora.sqlite*"}, QDir::Files);
        QVERIFY2(files.filter("damaged").isEmpty(), qPrintable(files.join(' ')));
        // The held row is still there, so the file was kept and not purged.
        QCOMPARE(DatabaseUtil().SearchCodeRecord(0, "h", "t").size(), 1);
    }

    // A damaged file whose rows could not all be carried over, or a link where the file belongs, is told once
    // the window shows; damage that lost nothing tells nothing, and neither does the next launch.
    void lostDataIsToldOnce_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("told");
        // Damage to a table page loses rows; damage to a leaf of the index on that table leaves
        // the rows themselves intact.
        QTest::newRow("damaged message page") << "ofmessage" << true;
        QTest::newRow("damaged index page") << "ofmessage_user_type" << false;
        QTest::newRow("a link in the file's place") << "link" << true;
    }
    void lostDataIsToldOnce() {
        QFETCH(QString, fault);
        QFETCH(bool, told);
        const QString path = AppPaths::documents() + "/venora.sqlite";
        {
            AppDelegate first;
            QVERIFY(launchAndSetUp(first));
        }
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // 600 rows make the table span several leaf pages, so a middle page can be damaged.
        sqlite3_exec(
            db,
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
            "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
            "select 'admin', '通知' || i, '内容' || i, '2026-12-10', 1, 0, 0, 0, '13800000001' from n",
            nullptr, nullptr, nullptr);
        int page = 0;
        sqlite3_stmt *leaves = nullptr;
        // dbstat lists the pages of the named table or index; the leaf pages hold its rows or
        // entries.
        sqlite3_prepare_v2(db,
                           "select pageno from dbstat where name = ? and pagetype = 'leaf' order by pageno",
                           -1, &leaves, nullptr);
        sqlite3_bind_text(leaves, 1, fault.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        QList<int> pages;
        while (sqlite3_step(leaves) == SQLITE_ROW)
            pages << sqlite3_column_int(leaves, 0);
        sqlite3_finalize(leaves);
        sqlite3_close(db);
        // elsewhere lasts to the end of the test, so the link target stays in place through the
        // second and third launches.
        QTemporaryDir elsewhere;
        if (fault == "link") {
            // The real file moves out and a symbolic link takes its place.
            QVERIFY(QFile::rename(path, elsewhere.filePath("theirs.sqlite")));
            QVERIFY(QFile::link(elsewhere.filePath("theirs.sqlite"), path));
        } else {
            // More than 2 leaves means the chosen page is neither the first nor the last; with 5
            // leaves, index 2 picks the third.
            QVERIFY(pages.size() > 2);
            page = pages.at(pages.size() / 2);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray header = file.read(18);
            // The page size is stored big-endian at header bytes 16 and 17; for example, 0x10 and
            // 0x00 give 4096.
            const int pageSize = int(quint8(header[16])) << 8 | quint8(header[17]);
            // Pages are numbered from 1, so page n starts at (n - 1) times the page size.
            QVERIFY(file.seek(qint64(page - 1) * pageSize));
            // The whole page is overwritten with one fill byte, so nothing on it can be read.
            file.write(QByteArray(pageSize, '\x5a'));
        }

        {
            // The window shows before the damaged file is found: the user is told over the screens.
            AppDelegate second;
            QVERIFY(second.didFinishLaunching(testLaunch()));
            second.makeKeyAndVisible();
            QTRY_VERIFY(second.isDatabaseSetUp());
            AlertView *alert = AlertView::topVisible();
            // An alert appears exactly in the rows marked as told.
            QCOMPARE(alert != nullptr, told);
            if (alert) {
                QCOMPARE(alert->title(), QStringLiteral("提示"));
                QCOMPARE(alert->message(), QStringLiteral("本地数据文件已损坏,部分消息或扫描记录未能恢复"));
                QVERIFY(alert->pressButton("确定"));
            }
        }
        // The third launch must show no alert, so the loss is told only once.
        AppDelegate third;
        QVERIFY(launchAndSetUp(third));
        third.makeKeyAndVisible();
        QVERIFY(!AlertView::topVisible());
    }

private:
    std::unique_ptr<QTemporaryDir> m_home; // a data folder of each test's own
    RecordingLocalNotifier m_notifier;
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
