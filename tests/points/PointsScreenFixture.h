#pragma once

#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "tests/support/launch/LaunchedApp.h"

#include <QVariantMap>
#include <QtTest>

#include <memory>

// A points screen under test: the window, a fake back end the launched application delegate talks to, and
// a session of the given keys.
struct PointsScreenFixture {
    std::unique_ptr<LaunchedApp> app;

    AppHarness &harness() { return app->harness(); }
    FakeBackend &backend() { return app->backend(); }

    bool start(const QVariantMap &session) {
        app = std::make_unique<LaunchedApp>(0.2); // request time-outs long enough for loopback replies
        if (!app->launch())
            return false;
        UserDefaults::standard().setValues(session);
        return true;
    }

    void stop() { app.reset(); }

    // Waits for the n-th request (from 1) to the path; an empty request when it never comes.
    RecordedRequest waitForRequest(const QString &path, int n = 1, int timeoutMs = 5000) {
        (void)QTest::qWaitFor([&] { return backend().requests(path).size() >= n; }, timeoutMs);
        return backend().requests(path).value(n - 1);
    }

    QString alertText() {
        AlertView *alert = AlertView::topVisible();
        if (!alert)
            return {};
        return alert->message().isEmpty() ? alert->title() : alert->message();
    }
};
