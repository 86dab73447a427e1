#pragma once

#include "app/AppDelegate.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/backend/FakeBackend.h"

#include <QVariantMap>
#include <QtTest>

#include <memory>

// A points screen under test: the window, a fake back end the launched application delegate talks to, and
// a session of the given keys.
struct PointsScreenFixture {
    std::unique_ptr<AppHarness> harness;
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<AppDelegate> delegate;

    bool start(const QVariantMap &session) {
        AppHarness::Options options;
        options.durationScale = 0.2; // request time-outs long enough for loopback replies
        harness = std::make_unique<AppHarness>(options);
        backend = std::make_unique<FakeBackend>();
        if (!backend->listen())
            return false;
        harness->config().backendHost = backend->hostWithPort();
        harness->applyConfig();
        UserDefaults::resetStandard();
        delegate = std::make_unique<AppDelegate>();
        AppDelegate::LaunchOptions launch;
        launch.redirectConsole = false;
        launch.installCrashHandler = false;
        delegate->didFinishLaunching(launch);
        UserDefaults::standard().setValues(session);
        return true;
    }

    void stop() {
        harness.reset(); // the screens go first
        delegate.reset();
        backend.reset();
        UserDefaults::resetStandard();
    }

    // Waits for the n-th request (from 1) to the path; an empty request when it never comes.
    RecordedRequest waitForRequest(const QString &path, int n = 1, int timeoutMs = 5000) {
        (void)QTest::qWaitFor([&] { return backend->requests(path).size() >= n; }, timeoutMs);
        return backend->requests(path).value(n - 1);
    }

    QString alertText() {
        AlertView *alert = AlertView::topVisible();
        if (!alert)
            return {};
        return alert->message().isEmpty() ? alert->title() : alert->message();
    }
};
