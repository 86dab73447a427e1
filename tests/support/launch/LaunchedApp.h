#pragma once

#include "app/AppDelegate.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/backend/FakeBackend.h"

#include <memory>

// The application under test: the harness, a fake back end listening on loopback and the application
// delegate launched against it, with an empty user-defaults store. Change harness().config() before
// launch(); everything is put back when the object goes.
class LaunchedApp {
public:
    explicit LaunchedApp(double durationScale = 0.0);
    ~LaunchedApp();

    LaunchedApp(const LaunchedApp &) = delete;
    LaunchedApp &operator=(const LaunchedApp &) = delete;

    // Points the configuration at the back end and launches the delegate; false when the back end found no
    // port or the launch fails. A time-out above zero replaces the engine's scaled one:
    // durations are shrunk, but the loopback back end still needs the time a loaded machine takes.
    bool launch(int requestTimeoutMs = 0);

    AppHarness &harness() { return *m_harness; }
    FakeBackend &backend() { return *m_backend; }
    AppDelegate *delegate() const { return m_delegate.get(); }

    // Every reachability check made from now on answers "reachable over Wi-Fi" (settable by the test).
    static void assumeWiFi();
    // A delegate launched the way tests launch it: the console and the crash handler left alone. Returns
    // once the database file is set up (the set-up runs on the database thread).
    static bool launchDelegate(AppDelegate &delegate, int requestTimeoutMs = 0);

private:
    std::unique_ptr<AppHarness> m_harness;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<AppDelegate> m_delegate;
    bool m_listening = false;
};
