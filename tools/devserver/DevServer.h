#pragma once

#include "DemoData.h"

#include "tests/support/backend/FakeBackend.h"

#include <QHostAddress>

struct AppConfig;

// The development back end: the fake back end's HTTP core answering every endpoint area with the demo data.
//
// Each *Endpoints.cpp installs its paths, and every install call declares what the endpoint takes: the
// envelope field(s) and the signing-header variant the client must send, as the first argument of the guard:
//
//     backend.setHandler(QStringLiteral("/mt/s"), signedEndpointFailing(afterLogin(), handler));
//     backend.setHandler(QStringLiteral("/mt/api/franchisees"),
//                        signedEndpointFailing(afterLogin({QStringLiteral("parma")}), handler));
//     backend.setHandler(QStringLiteral("/mt/smsCode"), signedEndpointFailing(beforeLogin(), handler));
//
// A request that sends another field or variant gets HTTP 400 and a log line naming both, so a manual run
// catches a client sending the wrong one. (The FakeBackend of the tests stays lenient: it decrypts any of
// "parm", "param" and "parma" and takes either variant, and a test checks what it recorded.)
class DevServer {
public:
    explicit DevServer(const AppConfig &config);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_backend.port(); }

    DemoData &data() { return m_data; }
    FakeBackend &backend() { return m_backend; }

private:
    DemoData m_data;
    FakeBackend m_backend;
};
