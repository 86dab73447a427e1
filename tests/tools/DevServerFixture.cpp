/*
 * Builds the fixture in dependency order: the user-defaults store is emptied, and the server binds
 * a free loopback port before the harness configuration and the engine take its address. Teardown
 * clears the session provider, then releases the engine, the server and the harness in turn, and
 * empties the store again.
 */
#include "DevServerFixture.h"

#include "net/SignHeader.h"
#include "platform/device/UserDefaults.h"

DevServerFixture::DevServerFixture(const AppHarness::Options &options)
    : m_harness(std::make_unique<AppHarness>(options)) {
    UserDefaults::resetStandard();
    m_server = std::make_unique<DevServer>(AppConfig::current());
    m_listening = m_server->listen(QHostAddress::LocalHost, 0);
    m_harness->config().backendHost = host();
    m_harness->applyConfig();
    m_engine = std::make_unique<BaseEngine>(host());
    m_engine->setTimeoutMs(5000);
}

DevServerFixture::~DevServerFixture() {
    // The provider is global, so clearing it keeps a later test from signing as this user.
    SignHeader::setSessionProvider({});
    m_engine.reset();
    m_server.reset();
    m_harness.reset();
    UserDefaults::resetStandard();
}

QString DevServerFixture::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_server->port());
}

void DevServerFixture::signInAs(qint64 userId, const QString &phone) {
    SignHeader::setSessionProvider([userId, phone] { return qMakePair(QVariant(userId), QVariant(phone)); });
}
