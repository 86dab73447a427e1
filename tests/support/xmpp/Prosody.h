#pragma once

#include "tests/support/RequiredService.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real prosody for tests: started on a free loopback port from a configuration written into a
// temporary folder (data, pid file and log live there too), without s2s, HTTP or encryption demands;
// stopped by stop() or the destructor, also when a test fails. If the test process dies, prosody gets
// SIGTERM. It offers stream management (mod_smacks, its queue large enough for the tests' bursts) and keeps
// messages for accounts that are offline (prosody's mod_offline, loaded by default), where also what a
// session left unacknowledged goes.
//
//   Prosody server;
//   VENORA_START_PROSODY(server);              // skips (or fails when CI is set) without prosody
//   QVERIFY(server.registerAccount("13800000000", "123456"));
//   stream.setHostName(server.host()); stream.setHostPort(server.port());
//   stream.setMyJID("13800000000", server.domain(), "test");
class Prosody {
public:
    explicit Prosody(const QString &domain = QStringLiteral("venora.test"));
    ~Prosody();
    Prosody(const Prosody &) = delete;
    Prosody &operator=(const Prosody &) = delete;

    static bool isInstalled();

    // Offers STARTTLS with this certificate and key (PEM), for tests of certificate checks.
    void setTlsCertificate(const QString &certificateFile, const QString &keyFile);

    // Further virtual hosts served beside domain().
    void setExtraDomains(const QStringList &domains) { m_extraDomains = domains; }

    // Without stream management, as a server that offers none. Before start().
    void setStreamManagement(bool offered) { m_streamManagement = offered; }

    // Starts and waits until the port accepts connections; false with errorString() otherwise.
    bool start(int timeoutMs = 15000);
    void stop();
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString domain() const { return m_domain; }

    // Registers (or re-registers) an account with prosodyctl; works while the server runs.
    bool registerAccount(const QString &user, const QString &password);

    QString errorString() const { return m_errorString; }
    // prosody's own log (events, no stanzas), for diagnosing a failed test.
    QString log() const;

private:
    QString configPath() const;
    bool writeConfig();
    static quint16 freePort();

    QString m_domain;
    QStringList m_extraDomains;
    QString m_certificateFile;
    QString m_keyFile;
    bool m_streamManagement = true;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_errorString;
};

// Starts the server in a test function (initTestCase usually). Without prosody the test is skipped under a
// plain ctest and fails when the full suite runs (tests/support/RequiredService.h).
#define VENORA_START_PROSODY(server)                                                                         \
    do {                                                                                                     \
        VENORA_REQUIRE_SERVICE(Prosody::isInstalled(),                                                       \
                               QStringLiteral("prosody (/usr/bin/prosody, prosodyctl)"));                    \
        QVERIFY2((server).start(), qPrintable((server).errorString()));                                      \
    } while (false)
