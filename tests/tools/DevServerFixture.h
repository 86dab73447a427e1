#pragma once

#include "net/BaseEngine.h"
#include "tests/support/app/AppHarness.h"
#include "tools/devserver/DevServer.h"

#include <memory>

// The development back end on loopback for one test: the harness with its configuration pointed at the
// server, an empty user-defaults store and an engine of its own that talks to the server.
class DevServerFixture {
public:
    explicit DevServerFixture(const AppHarness::Options &options = {});
    ~DevServerFixture();

    DevServerFixture(const DevServerFixture &) = delete;
    DevServerFixture &operator=(const DevServerFixture &) = delete;

    bool listening() const { return m_listening; }
    QString host() const; // "127.0.0.1:40123"

    AppHarness &harness() { return *m_harness; }
    DevServer &server() { return *m_server; }
    BaseEngine *engine() const { return m_engine.get(); }

    // The session the signing header of signed-in requests carries; put back when the fixture goes.
    static void signInAs(qint64 userId, const QString &phone);

private:
    std::unique_ptr<AppHarness> m_harness;
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<BaseEngine> m_engine;
    bool m_listening = false;
};
