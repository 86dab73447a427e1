/*
 * Wraps the application under test for one test: the constructor builds the harness, clears the
 * user defaults and starts the fake back end listening; launch() points the configuration at that
 * back end and launches a delegate; the destructor takes everything down again and resets the
 * process-wide defaults and application state.
 */
#include "LaunchedApp.h"

#include "core/AppState.h"
#include "net/BaseEngine.h"
#include "net/SettableReachability.h"
#include "platform/device/UserDefaults.h"

LaunchedApp::LaunchedApp(double durationScale) {
    AppHarness::Options options;
    options.durationScale = durationScale;
    m_harness = std::make_unique<AppHarness>(options);
    UserDefaults::resetStandard();
    m_backend = std::make_unique<FakeBackend>();
    m_listening = m_backend->listen();
}

LaunchedApp::~LaunchedApp() {
    m_harness.reset(); // the screens go first
    m_delegate.reset();
    m_backend.reset();
    // The defaults and AppState are shared by the whole process, so resetting them after the
    // objects are gone keeps the next test from seeing this one's state.
    UserDefaults::resetStandard();
    AppState::reset();
}

bool LaunchedApp::launch(int requestTimeoutMs) {
    if (!m_listening)
        return false;
    // The back end's host and port exist only once it listens, so they go into the configuration
    // here, and applyConfig() runs before the delegate is created.
    m_harness->config().backendHost = m_backend->hostWithPort();
    m_harness->applyConfig();
    m_delegate = std::make_unique<AppDelegate>();
    return launchDelegate(*m_delegate, requestTimeoutMs);
}

bool LaunchedApp::launchDelegate(AppDelegate &delegate, int requestTimeoutMs) {
    AppDelegate::LaunchOptions launch;
    launch.redirectConsole = false;
    launch.installCrashHandler = false;
    const bool launched = delegate.didFinishLaunching(launch);
    // Zero or less keeps the engine's own time-out.
    if (requestTimeoutMs > 0)
        delegate.baseEngine()->setTimeoutMs(requestTimeoutMs);
    // Tests read and write the file directly once launched: the set-up on the database thread comes first.
    return launched && QTest::qWaitFor([&delegate] { return delegate.isDatabaseSetUp(); }, 60000);
}

void LaunchedApp::assumeWiFi() {
    Reachability::setFactory(
        [](Reachability::Scope, const QString &) { return new SettableReachability(Reachability::ViaWiFi); });
}
