#pragma once

#include "DemoData.h"

#include "tests/support/backend/FakeBackend.h"

#include <QHostAddress>

struct AppConfig;

// The development back end: the fake back end's HTTP core answering every endpoint area with the demo data.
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
