#pragma once

#include <QObject>
#include <QPointer>

#include "platform/screens/PhoneWindow.h"
#include <QStringList>

#include <future>
#include <memory>

class BaseEngine;
class DatabaseUtil;
class PushMessageReceiver;
class ScanUploadService;
class UserDefaults;
class XMPPManager;
class XmppReconnect;
struct XmppIq;
struct XmppMessage;
struct XmppPresence;

// The process shell: runs the launch sequence once, owns the HTTP engines and the application's own database
// service for the life of the process, and keeps the icon badge in step with the unread-message count.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct LaunchOptions {
        bool redirectConsole = true; // off in tests that must keep their own output
        bool installCrashHandler = true;
        double systemVersion = 10.0; // a desktop counts as a current system
    };

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running application (the most recent one made).
    static AppDelegate *instance();
    // The running application's request engine; null when no delegate has launched (a screen shown alone).
    static BaseEngine *sharedEngine();

    // Shows the window at once with the launch screen over it, before the launch sequence runs.
    PhoneWindow *showLaunchScreen();
    // Runs the launch sequence. The pause of its first step runs on a timer, so the event loop keeps
    // painting; the steps after it run when it ends (at once when the pause is 0), then launchFinished().
    bool didFinishLaunching(const LaunchOptions &options);
    bool didFinishLaunching() { return didFinishLaunching(LaunchOptions()); }
    bool isLaunched() const { return m_launched; }
    // Whether the launch's set-up of the database file (its check, schema and purge) has run. It runs on the
    // database thread, first of every call made there, so the window and its screens never wait for it.
    bool isDatabaseSetUp() const { return m_databaseSetUp; }
    // Shows the window with the storyboard's initial scene at the root of its navigation stack, in place of
    // the launch screen.
    PhoneWindow *makeKeyAndVisible();

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillResignActive() {}
    void applicationWillTerminate() {}

    BaseEngine *baseEngine() const { return m_baseEngine; }
    BaseEngine *baseEngine3() const { return m_baseEngine3; }
    DatabaseUtil *databaseUtil() const { return m_databaseUtil; }
    UserDefaults *userDefaults() const { return m_userDefaults; }
    ScanUploadService *scanUploadService() const { return m_scanUploadService; }
    XMPPManager *xmppManager() const { return m_xmppManager.get(); }
    XmppReconnect *xmppReconnect() const { return m_xmppReconnect; }
    PushMessageReceiver *pushMessageReceiver() const { return m_pushMessageReceiver; }
    PhoneWindow *window() const { return m_window; }
    QString mapServiceKey() const { return m_mapServiceKey; }

    // The names of the launch steps in the order they ran.
    QStringList launchSteps() const { return m_launchSteps; }

signals:
    void launchFinished();

private:
    void step(const QString &name);
    void runLaunchSteps(const LaunchOptions &options);
    void initNetWroks();
    void initdata();
    void initNav();
    void initxmpp();
    void tellDatabaseState();
    void updateBadge();

    // Observer of the shared XMPP stream and of its reconnect module.
    void xmppStreamDidAuthenticate();
    void xmppStreamDidNotAuthenticate(const QString &condition);
    void xmppStreamDidReceiveMessage(const XmppMessage &message);
    void xmppStreamDidReceivePresence(const XmppPresence &presence);
    bool xmppStreamDidReceiveIQ(const XmppIq &iq);
    void xmppReconnectDidDetectAccidentalDisconnect(const QString &reason);
    bool xmppReconnectShouldAttemptAutoReconnect();

    void onApplicationStateChanged(Qt::ApplicationState state);

    BaseEngine *m_baseEngine = nullptr;
    BaseEngine *m_baseEngine3 = nullptr;
    DatabaseUtil *m_databaseUtil = nullptr;
    UserDefaults *m_userDefaults = nullptr;
    ScanUploadService *m_scanUploadService = nullptr;
    std::unique_ptr<XMPPManager> m_xmppManager;
    XmppReconnect *m_xmppReconnect = nullptr;
    PushMessageReceiver *m_pushMessageReceiver = nullptr;
    QPointer<PhoneWindow> m_window;
    QString m_mapServiceKey;
    QStringList m_launchSteps;
    QPointer<QWidget> m_launchScreen;
    bool m_launched = false;
    bool m_databaseSetUp = false;
    std::shared_future<void> m_databaseReady; // what the push writer waits for before it stores
    bool m_databaseHeldElsewhere = false;     // told once the set-up has run and the window shows
    bool m_databaseDataLost = false;          // the same
    Qt::ApplicationState m_lastState = Qt::ApplicationActive;
};
