/*
 * Runs a real prosody as a child process for tests. start() picks a free loopback port, writes a
 * Lua configuration into the temporary folder through writeConfig(), launches prosody in the
 * foreground and polls the port until it accepts. stop() terminates it and falls back to killing
 * it. registerAccount() runs prosodyctl against the same configuration file, so it needs a
 * configuration written by start(). The TLS, extra-domain and stream-management settings are read
 * only when the configuration is written, so they take effect at the next start().
 */
#include "tests/support/xmpp/Prosody.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Backslashes are escaped before quotes so the backslash added for a quote is not doubled: a"b\c
// becomes "a\"b\\c".
QString luaString(const QString &value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString prosodyProgram() {
    // Empty when the program is not found on the search path, which isInstalled() relies on.
    return QStandardPaths::findExecutable(QStringLiteral("prosody"));
}

QString prosodyctlProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("prosodyctl"));
}

} // namespace

Prosody::Prosody(const QString &domain)
    : m_domain(domain) {}

Prosody::~Prosody() {
    stop();
}

bool Prosody::isInstalled() {
    return !prosodyProgram().isEmpty() && !prosodyctlProgram().isEmpty();
}

void Prosody::setTlsCertificate(const QString &certificateFile, const QString &keyFile) {
    m_certificateFile = certificateFile;
    m_keyFile = keyFile;
}

QString Prosody::configPath() const {
    return m_dir.filePath(QStringLiteral("prosody.cfg.lua"));
}

// Port 0 lets the system choose a free port; the probe closes on return, so the port is free only
// at this moment and prosody binds it later. Zero means no port could be found.
quint16 Prosody::freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool Prosody::writeConfig() {
    const QString dir = m_dir.path();
    QStringList modules = {"roster", "saslauth", "disco", "ping", "posix"};
    QStringList disabled = {"s2s"};
    // mod_smacks provides stream management; without it the server offers none.
    if (m_streamManagement)
        modules << "smacks";
    QString tls;
    // Without a certificate the tls module is disabled, and with encryption not required clients
    // are offered no STARTTLS.
    if (m_certificateFile.isEmpty()) {
        disabled << "tls";
    } else {
        modules << "tls";
        tls = QStringLiteral("ssl = { certificate = %1; key = %2; }\n")
                  .arg(luaString(m_certificateFile), luaString(m_keyFile));
    }
    const auto list = [](const QStringList &names) {
        QStringList quoted;
        for (const QString &name : names)
            quoted << luaString(name);
        return QStringLiteral("{ ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" }");
    };
    const QString config =
        QStringLiteral("run_as_root = true\n"
                       "daemonize = false\n"
                       "pidfile = %1\n"
                       "data_path = %2\n"
                       "certificates = %3\n"
                       "log = { { levels = { min = \"info\" }, to = \"file\", filename = %4 } }\n"
                       "interfaces = { \"127.0.0.1\" }\n"
                       "c2s_ports = { %5 }\n"
                       "c2s_interfaces = { \"127.0.0.1\" }\n"
                       "c2s_direct_tls_ports = { }\n"
                       "s2s_ports = { }\n"
                       "component_ports = { }\n"
                       "http_ports = { }\n"
                       "https_ports = { }\n"
                       "c2s_require_encryption = false\n"
                       "s2s_require_encryption = false\n"
                       "authentication = \"internal_hashed\"\n"
                       "storage = \"internal\"\n"
                       "conflict_resolve = \"kick_old\"\n"
                       "smacks_max_queue_size = 100000\n"
                       "modules_enabled = %6\n"
                       "modules_disabled = %7\n"
                       "%8"
                       "VirtualHost %9\n")
            .arg(luaString(dir + "/prosody.pid"), luaString(dir + "/data"), luaString(dir + "/certs"),
                 luaString(dir + "/prosody.log"), QString::number(m_port), list(modules), list(disabled), tls,
                 luaString(m_domain));
    // Each extra domain gets its own VirtualHost line after the main one.
    QString hosts;
    for (const QString &domain : std::as_const(m_extraDomains))
        hosts += QStringLiteral("VirtualHost %1\n").arg(luaString(domain));
    QFile file(configPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write((config + hosts).toUtf8());
    return true;
}

bool Prosody::start(int timeoutMs) {
    // Stopping first makes a second start() replace a running server rather than leave it behind.
    stop();
    if (!m_dir.isValid()) {
        m_errorString = QStringLiteral("no temporary folder");
        return false;
    }
    // The configuration points at these folders, so they exist before prosody reads it.
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("certs"));
    m_port = freePort();
    if (m_port == 0 || !writeConfig()) {
        m_errorString = QStringLiteral("could not prepare the configuration");
        return false;
    }

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("prosody.out")));
    // This runs in the child before exec, so the kernel sends prosody SIGTERM when its parent
    // dies.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(prosodyProgram(), {QStringLiteral("--config"), configPath(), QStringLiteral("-F")});
    if (!m_process->waitForStarted(5000)) {
        m_errorString = QStringLiteral("prosody did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }

    // Each round first checks that prosody still runs, so a crash reports its log at once, then
    // tries a connection for up to 200 ms and sleeps 20 ms between attempts.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_errorString = QStringLiteral("prosody exited: ") + log();
            m_process.reset();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(host(), m_port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QThread::msleep(20);
    }
    m_errorString = QStringLiteral("prosody did not open port %1: ").arg(m_port) + log();
    // A prosody that runs but never opened the port is not left running.
    stop();
    return false;
}

void Prosody::stop() {
    if (!m_process)
        return;
    // terminate() sends SIGTERM; if prosody has not finished after 3 s it gets SIGKILL and 2 s
    // more.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
}

bool Prosody::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}

bool Prosody::registerAccount(const QString &user, const QString &password) {
    QProcess ctl;
    ctl.setProcessChannelMode(QProcess::MergedChannels);
    ctl.start(prosodyctlProgram(), {QStringLiteral("--config"), configPath(), QStringLiteral("register"),
                                    user, m_domain, password});
    // A time-out, a crash and a nonzero exit code all count as failure; the merged output gives
    // the reason.
    if (!ctl.waitForFinished(15000) || ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0) {
        m_errorString = QStringLiteral("prosodyctl register failed: ") + QString::fromUtf8(ctl.readAll());
        return false;
    }
    return true;
}

QString Prosody::log() const {
    QString text;
    // The captured stdout and stderr come first, then prosody's log file; a file that cannot be
    // opened is skipped.
    for (const char *name : {"prosody.out", "prosody.log"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}
