#include "AppDelegate.h"

#include "ConsoleLog.h"
#include "CrashReporter.h"
#include "LaunchScreen.h"
#include "NotificationPermission.h"
#include "PushMessageReceiver.h"
#include "ScanUploadService.h"
#include "WebPageCache.h"

#include "core/AppConfig.h"
#include "core/AppState.h"
#include "core/UnreadCount.h"
#include "net/BaseEngine.h"
#include "net/SignHeader.h"
#include "platform/device/DBusLocalNotifier.h"
#include "platform/device/LocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/KeyboardManager.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/NavigationBarStyle.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhoneWindow.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewController.h"
#include "push/XMPPManager.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "store/DatabaseUtil.h"
#include "store/DatabaseWorker.h"

#include <QDebug>
#include <QGuiApplication>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
// The application's name as its users know it: the window title, before any unread count.
const QString DisplayName = QStringLiteral("积点通");
// The file of the scan records and messages is held locked by another program: nothing can be stored.
const QString DatabaseHeldText = QStringLiteral("数据文件正被其他程序占用,请关闭该程序后重新打开");
// The file was damaged (or a link stood in its place) and not everything in it could be carried over.
const QString DatabaseDataLostText = QStringLiteral("本地数据文件已损坏,部分消息或扫描记录未能恢复");

QPointer<AppDelegate> &currentDelegate() {
    static QPointer<AppDelegate> delegate;
    return delegate;
}
} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent) {
    currentDelegate() = this;
    // On a desktop the badge is the count in the window title, always in sight: it follows every change of
    // the count, not only the life-cycle moments a phone shows its icon at.
    connect(&UnreadCount::instance(), &UnreadCount::changed, this, &AppDelegate::updateBadge);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &AppDelegate::onApplicationStateChanged);
}

AppDelegate::~AppDelegate() {
    delete m_window;
    delete m_databaseUtil;
}

AppDelegate *AppDelegate::instance() {
    return currentDelegate();
}

BaseEngine *AppDelegate::sharedEngine() {
    AppDelegate *delegate = instance();
    return delegate ? delegate->baseEngine() : nullptr;
}

PhoneWindow *AppDelegate::showLaunchScreen() {
    if (!m_window)
        m_window = new PhoneWindow();
    m_window->setWindowTitle(DisplayName);
    if (!m_launchScreen && !m_window->rootNavigationController()) {
        m_launchScreen = new LaunchScreen(m_window);
        m_launchScreen->setGeometry(m_window->rect());
        m_launchScreen->raise();
    }
    m_window->show();
    return m_window;
}

bool AppDelegate::didFinishLaunching(const LaunchOptions &options) {
    step("pause");
    const int pauseMs = AppConfig::current().launchPauseMs;
    if (pauseMs <= 0)
        runLaunchSteps(options);
    else
        QTimer::singleShot(pauseMs, this, [this, options] { runLaunchSteps(options); });
    return true;
}

void AppDelegate::runLaunchSteps(const LaunchOptions &options) {
    step("constants");
    AppState::instance().appVersionCode = 31;
    AppState::instance().releaseFlag = true;

    step("exceptionHandler");
    if (options.installCrashHandler)
        CrashReporter::install();

    step("redirectNSlogToDocumentFolder");
    if (options.redirectConsole)
        ConsoleLog::redirectToDocumentFolder();

    initNetWroks();
    initdata();
    initNav();
    initxmpp();

    step("keyboardManager");
    KeyboardManager::shared().setEnabled(true);
    KeyboardManager::shared().setEnableAutoToolbar(true);

    step("notificationPermission");
    NotificationPermission::request(LocalNotifier::instance(), options.systemVersion);
    m_launched = true;
    emit launchFinished();
}

PhoneWindow *AppDelegate::makeKeyAndVisible() {
    if (!m_window)
        m_window = new PhoneWindow();
    m_window->setWindowTitle(DisplayName);
    if (!m_window->rootNavigationController()) {
        auto *navigation = new NavigationController();
        if (ViewController *initial = Storyboard::main().instantiateInitial())
            navigation->pushViewController(initial, false);
        m_window->setRootController(navigation);
        if (auto *notifier = dynamic_cast<DBusLocalNotifier *>(&LocalNotifier::instance()))
            notifier->setBadgeWindow(m_window);
    }
    delete m_launchScreen;
    m_window->show();
    tellDatabaseState();
    return m_window;
}

// What the set-up found that the user must know, told once, over the screens.
void AppDelegate::tellDatabaseState() {
    if (!m_window || !m_window->rootNavigationController())
        return;
    if (std::exchange(m_databaseHeldElsewhere, false))
        (new AlertView(QStringLiteral("提示"), DatabaseHeldText, QStringLiteral("确定")))->show();
    if (std::exchange(m_databaseDataLost, false))
        (new AlertView(QStringLiteral("提示"), DatabaseDataLostText, QStringLiteral("确定")))->show();
}

void AppDelegate::step(const QString &name) {
    m_launchSteps << name;
}

void AppDelegate::initNetWroks() {
    step("initNetWroks");
    const AppConfig &config = AppConfig::current();
    // Images and web pages come from the back end the requests go to, over the same scheme.
    const QString scheme = config.backendScheme.isEmpty() ? QStringLiteral("http") : config.backendScheme;
    const QString base = scheme + QStringLiteral("://") + config.backendHost;
    AppState::instance().imageBaseUrl = base;
    AppState::instance().webBaseUrl = base;
    // One web page cache for the process, from launch: every web page and every screen that empties it
    // meet the same one.
    WebPageCache::install();

    m_baseEngine = new BaseEngine(config.backendHost, nullptr, this);
    m_baseEngine->setScheme(scheme);
    m_baseEngine3 = new BaseEngine(QStringLiteral("0.0.0.0"), nullptr, this);

    m_mapServiceKey = AppState::instance().releaseFlag ? config.mapReleaseKey : config.mapDebugKey;
}

void AppDelegate::initdata() {
    step("initdata");
    AppState::instance().currentLatitude = 0;
    AppState::instance().currentLongitude = 0;

    m_userDefaults = &UserDefaults::standard();
    SignHeader::setSessionProvider([] {
        const UserDefaults &defaults = UserDefaults::standard();
        return qMakePair(defaults.value(QStringLiteral("userId")),
                         defaults.value(QStringLiteral("username")));
    });

    step("initDB");
    m_databaseUtil = new DatabaseUtil();
    // The check of the file reads all of it (a second on a big file that has left the page cache): it runs on
    // the database thread as the first call there, so every read and write the screens make there comes after
    // it and after the purge, and the window does not wait for it. The push writer waits for it on its own
    // thread.
    struct SetUp {
        bool ready = false;
        DatabaseRecovery::Report recovery;
    };
    auto ready = std::make_shared<std::promise<void>>();
    m_databaseReady = ready->get_future().share();
    QFuture<SetUp> setUp = DatabaseWorker::shared().run([ready](DatabaseUtil &database) {
        SetUp done;
        done.ready = database.initDB(&done.recovery);
        // The purge would only wait for the same lock.
        if (done.ready)
            database.DeleteCodeRecord();
        ready->set_value();
        return done;
    });
    DatabaseWorker::then(setUp, this, [this](const SetUp &done) {
        m_databaseHeldElsewhere = !done.ready;
        m_databaseDataLost = done.recovery.lostData();
        m_databaseSetUp = true;
        tellDatabaseState();
    });
    m_scanUploadService = new ScanUploadService(m_baseEngine, &DatabaseWorker::shared(), this);
}

void AppDelegate::initNav() {
    step("initNav");
    NavigationBarStyle::apply();
    // A screen that leaves its stack waits for nothing any more.
    ViewController::setLeaveHandler([](ViewController *screen) {
        if (BaseEngine *engine = sharedEngine())
            engine->cancelRequests(screen);
    });
    // Back waits for a change the screen sent, or had the scan upload service send for it: abandoned, its
    // reply would go unread and the user would send it again.
    ViewController::setLeaveGuard([](const ViewController *screen) {
        BaseEngine *engine = sharedEngine();
        if (engine && engine->hasChangesPending(screen))
            return false;
        AppDelegate *delegate = instance();
        ScanUploadService *uploads = delegate ? delegate->scanUploadService() : nullptr;
        return !uploads || !uploads->hasChangesPending(screen);
    });
}

void AppDelegate::initxmpp() {
    step("initxmpp");
    m_xmppManager = std::make_unique<XMPPManager>();
    XmppStream *stream = m_xmppManager->getInstance();
    m_pushMessageReceiver = new PushMessageReceiver(m_databaseUtil, stream, this);
    m_pushMessageReceiver->storeAfter(m_databaseReady);
    if (!stream)
        return;
    stream->setEnableBackgroundingOnSocket(true);
    connect(stream, &XmppStream::authenticated, this, &AppDelegate::xmppStreamDidAuthenticate);
    connect(stream, &XmppStream::authenticationFailed, this, &AppDelegate::xmppStreamDidNotAuthenticate);
    connect(stream, &XmppStream::messageReceived, this, &AppDelegate::xmppStreamDidReceiveMessage);
    connect(stream, &XmppStream::presenceReceived, this, &AppDelegate::xmppStreamDidReceivePresence);
    connect(stream, &XmppStream::iqReceived, this, &AppDelegate::xmppStreamDidReceiveIQ);

    m_xmppReconnect = new XmppReconnect(this);
    m_xmppReconnect->activate(stream);
    m_xmppReconnect->setAutoReconnect(true);
    m_xmppReconnect->setStableSessionMs(AppConfig::current().xmppStableSessionMs);
    m_xmppReconnect->setShouldAttemptAutoReconnect(
        [this] { return xmppReconnectShouldAttemptAutoReconnect(); });
    connect(m_xmppReconnect, &XmppReconnect::accidentalDisconnect, this,
            &AppDelegate::xmppReconnectDidDetectAccidentalDisconnect);
}

void AppDelegate::xmppStreamDidAuthenticate() {
    XmppStream *stream = m_xmppManager->getInstance();
    qInfo().noquote() << QStringLiteral("xmpp登录成功=%1").arg(stream ? stream->myJID() : QString());
    m_xmppManager->setPresence(stream, QStringLiteral("0"));
}

void AppDelegate::xmppStreamDidNotAuthenticate(const QString &condition) {
    qInfo().noquote() << QStringLiteral("身份验证失败==%1").arg(condition);
}

void AppDelegate::xmppStreamDidReceiveMessage(const XmppMessage &message) {
    m_pushMessageReceiver->didReceiveMessage(message);
}

void AppDelegate::xmppStreamDidReceivePresence(const XmppPresence &) {
    qInfo().noquote() << QStringLiteral("message=%1").arg(QStringLiteral("presence"));
}

// The stream never answers a request with an error; the request counts as handled.
bool AppDelegate::xmppStreamDidReceiveIQ(const XmppIq &) {
    return true;
}

void AppDelegate::xmppReconnectDidDetectAccidentalDisconnect(const QString &) {}

bool AppDelegate::xmppReconnectShouldAttemptAutoReconnect() {
    return true;
}

void AppDelegate::updateBadge() {
    LocalNotifier::instance().setBadgeNumber(UnreadCount::instance().count());
}

void AppDelegate::applicationDidEnterBackground() {
    updateBadge();
}

void AppDelegate::applicationWillEnterForeground() {
    updateBadge();
}

void AppDelegate::applicationDidBecomeActive() {
    updateBadge();
}

void AppDelegate::onApplicationStateChanged(Qt::ApplicationState state) {
    const bool wasBackground =
        m_lastState == Qt::ApplicationSuspended || m_lastState == Qt::ApplicationHidden;
    m_lastState = state;
    switch (state) {
    case Qt::ApplicationSuspended:
    case Qt::ApplicationHidden:
        applicationDidEnterBackground();
        break;
    case Qt::ApplicationInactive:
        applicationWillResignActive();
        break;
    case Qt::ApplicationActive:
        if (wasBackground)
            applicationWillEnterForeground();
        applicationDidBecomeActive();
        break;
    }
}
