/*
 * Sets up one application for a UI test and puts it back afterwards. The constructor points the
 * app's paths at a temporary folder, installs a test configuration, resets shared state and opens
 * a window with an empty navigation stack; the destructor undoes this. Tests drive screens through
 * the stack, alerts, sheets and the HUD. They call settle() after a step so that queued events,
 * database calls and deferred deletes have run before they look.
 */
#include "AppHarness.h"

#include "DatabaseSettle.h"

#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "platform/screens/NavigationBarStyle.h"
#include "platform/screens/Storyboard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QSettings>

AppHarness::AppHarness()
    : AppHarness(Options{}) {}

// The current duration scale is saved before the constructor changes it, so the destructor can
// restore what was there before.
AppHarness::AppHarness(const Options &options)
    : m_previousScale(Clock::scale()) {
    AppPaths::setDataFolder(m_dataFolder.path());
    AppPaths::ensureCreated();
    m_config = AppConfig::builtIn();
    // Zero so that tests do not wait out a launch pause; applyConfig then makes this copy current
    // both in memory and in the file.
    m_config.launchPauseMs = 0;
    applyConfig();
    AppState::reset();
    // The default scale of 0.0 makes scaled durations take no time.
    Clock::setScale(options.durationScale);
    NavigationBarStyle::apply();
    ProgressHUD::reset();

    m_window = std::make_unique<PhoneWindow>();
    // The root stack starts empty; setRoot and showOver fill it.
    m_window->setRootController(new NavigationController);
    if (options.showWindow) {
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qWarning("AppHarness: the window was not exposed");
    }
}

AppHarness::~AppHarness() {
    ProgressHUD::reset();
    // Overlays are dismissed and the HUD reset before the window goes, so none is left over for
    // the next test.
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
    for (ActionSheet *sheet : ActionSheet::visibleSheets())
        sheet->dismiss();
    m_window.reset();
    // Runs the deletes and database calls the teardown queued, before the clock and the data
    // folder are put back.
    settle();
    Clock::setScale(m_previousScale);
    // An empty function undoes freezeClock.
    Clock::setNowFunction({});
    AppPaths::setDataFolder(QString());
}

void AppHarness::applyConfig() {
    AppConfig::setCurrent(m_config);
    // The same values in <data folder>/venora.conf, for code that reads the configuration at launch.
    QSettings file(m_dataFolder.filePath(QStringLiteral("venora.conf")), QSettings::IniFormat);
    file.setValue("backend/host", m_config.backendHost);
    file.setValue("backend/scheme", m_config.backendScheme);
    file.setValue("xmpp/host", m_config.xmppHost);
    file.setValue("xmpp/port", m_config.xmppPort);
    file.setValue("xmpp/domain", m_config.xmppDomain);
    file.setValue("xmpp/password", m_config.xmppPassword);
    file.setValue("xmpp/resource", m_config.xmppResource);
    file.setValue("xmpp/pushSender", m_config.pushSender);
    file.setValue("xmpp/tls", m_config.xmppTls);
    // fromLatin1 turns each byte into one character.
    file.setValue("crypto/paramKey", QString::fromLatin1(m_config.paramKey));
    file.setValue("crypto/paramIV", QString::fromLatin1(m_config.paramIV));
    file.setValue("crypto/signM", m_config.signM);
    file.setValue("crypto/signK", m_config.signK);
    file.setValue("crypto/signA", m_config.signA);
    file.setValue("map/releaseKey", m_config.mapReleaseKey);
    file.setValue("map/debugKey", m_config.mapDebugKey);
    file.setValue("map/geocoderUrl", m_config.geocoderUrl);
    file.setValue("launch/pauseMs", m_config.launchPauseMs);
    // sync writes the values to disk at once, so a reader opening the file right after sees them.
    file.sync();
}

NavigationController *AppHarness::navigationController() const {
    return m_window->rootNavigationController();
}

void AppHarness::setRoot(ViewController *controller) {
    // No animation, so the stack is final once settle returns.
    navigationController()->setViewControllers({controller}, false);
    settle();
}

ViewController *AppHarness::showOver(ViewController *screen, const QString &rootName) {
    auto *root = new ViewController;
    root->setObjectName(rootName);
    setRoot(root);
    navigationController()->pushViewController(screen, false);
    settle();
    return root;
}

void AppHarness::registerStandInScene(const QString &sceneId, const QString &name) {
    // Each call of the factory makes a new plain screen; name is captured by value, so it outlives
    // the caller's string.
    Storyboard::main().registerScene(sceneId, [name] {
        auto *screen = new ViewController;
        screen->setObjectName(name);
        return screen;
    });
}

void AppHarness::registerStandInSegues(const QStringList &segueIds) {
    for (const QString &segue : segueIds) {
        registerStandInScene(segue, segue);
        Storyboard::main().registerSegue(segue, segue, SegueKind::Push);
    }
}

QString AppHarness::topName() const {
    // Settles first, so pushes and pops still queued have reached the stack.
    settle();
    ViewController *top = topViewController();
    return top ? top->objectName() : QString();
}

ViewController *AppHarness::topViewController() const {
    NavigationController *navigation = navigationController();
    return navigation ? navigation->visibleViewController() : nullptr;
}

AlertView *AppHarness::waitForAlert(int timeoutMs) const {
    // Null when no alert came in time; the caller's check says so.
    (void)QTest::qWaitFor([] { return AlertView::topVisible() != nullptr; }, timeoutMs);
    // Read again after the wait, so an alert that showed at the deadline still counts.
    return AlertView::topVisible();
}

bool AppHarness::pressAlertButton(const QString &title) {
    AlertView *alert = visibleAlert();
    // Settles even when nothing was pressed, so the caller sees the same state either way.
    const bool pressed = alert && alert->pressButton(title);
    settle();
    return pressed;
}

bool AppHarness::pressActionSheetButton(const QString &title) {
    ActionSheet *sheet = visibleActionSheet();
    const bool pressed = sheet && sheet->pressButton(title);
    settle();
    return pressed;
}

AppHarness::Hud AppHarness::hud() const {
    // flush applies queued HUD operations before their state is read.
    ProgressHUD::flush();
    return Hud{ProgressHUD::isShowing(), ProgressHUD::status(), ProgressHUD::mark(),
               ProgressHUD::blocksTouches()};
}

void AppHarness::freezeClock() {
    const QDateTime now = QDateTime::currentDateTime();
    // Captures one instant; Clock::now returns it until the destructor clears the function.
    Clock::setNowFunction([now] { return now; });
}

double AppHarness::hudSeconds() {
    ProgressHUD::flush();
    const QDateTime hidesAt = ProgressHUD::hidesAt();
    // Milliseconds to the hide time over 1000: a HUD hiding 1500 ms after the frozen now gives
    // 1.5. An invalid hide time means it stays, which gives -1.
    return hidesAt.isValid() ? Clock::now().msecsTo(hidesAt) / 1000.0 : -1.0;
}

void AppHarness::settle(int milliseconds) {
    // Database calls are waited out first, so their results are among the posted events sent next.
    settleDatabase();
    QCoreApplication::sendPostedEvents();
    // A plain sendPostedEvents leaves deferred deletes alone, so they are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(milliseconds);
    // Events run during the wait can make new database calls and deletes, so both are drained
    // again.
    settleDatabase();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AppHarness::type(QWidget *field, const QString &text) {
    QString ascii;
    auto flushAscii = [&] {
        if (!ascii.isEmpty())
            QTest::keyClicks(field, ascii);
        ascii.clear();
    };
    // ASCII is gathered into runs sent by keyClicks. Any other character flushes the run first,
    // which keeps the order: "ab中c" becomes keyClicks("ab"), a commit of 中, then keyClicks("c").
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            ascii += character;
            continue;
        }
        flushAscii();
        QInputMethodEvent commit;
        commit.setCommitString(QString(character));
        QCoreApplication::sendEvent(field, &commit);
    }
    // Sends the last run of ASCII.
    flushAscii();
}
