#include "AppConfig.h"

#include "AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

AppConfig &currentConfig() {
    static AppConfig config = AppConfig::builtIn();
    return config;
}

// Reads the keys a file names, strictly: a value that does not fit its key is reported, never replaced by the
// built-in one.
class Reader {
public:
    Reader(QSettings &settings, QStringList &problems)
        : m_settings(settings)
        , m_problems(problems) {}

    QString text(const char *key, const QString &current) const {
        return m_settings.contains(key) ? m_settings.value(key).toString() : current;
    }

    qint64 integer(const char *key, qint64 current, qint64 min, qint64 max) const {
        if (!m_settings.contains(key))
            return current;
        bool ok = false;
        const QString value = m_settings.value(key).toString().trimmed();
        const qint64 number = value.toLongLong(&ok);
        if (!ok || number < min || number > max) {
            problem(key, QStringLiteral("must be a whole number from %1 to %2").arg(min).arg(max));
            return current;
        }
        return number;
    }

    bool flag(const char *key, bool current) const {
        if (!m_settings.contains(key))
            return current;
        const QString value = m_settings.value(key).toString().trimmed().toLower();
        if (value == QLatin1String("true") || value == QLatin1String("1"))
            return true;
        if (value == QLatin1String("false") || value == QLatin1String("0"))
            return false;
        problem(key, QStringLiteral("must be true or false"));
        return current;
    }

    // Printable ASCII only: a key or IV must reach the cipher as the very characters written.
    QByteArray ascii(const char *key, const QByteArray &current) const {
        if (!m_settings.contains(key))
            return current;
        const QString value = m_settings.value(key).toString();
        for (const QChar c : value) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
                problem(key, QStringLiteral("must hold ASCII characters only"));
                return current;
            }
        }
        return value.toLatin1();
    }

    void problem(const char *key, const QString &what) const {
        const QString name = QString::fromLatin1(key);
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        m_problems << QStringLiteral("[%1] %2 %3").arg(name.left(slash), name.mid(slash + 1), what);
    }

private:
    QSettings &m_settings;
    QStringList &m_problems;
};

const char *const KnownKeys[] = {
    "backend/host",
    "backend/scheme",
    "backend/deadlineSeconds",
    "xmpp/host",
    "xmpp/port",
    "xmpp/domain",
    "xmpp/password",
    "xmpp/resource",
    "xmpp/pushSender",
    "xmpp/tls",
    "crypto/paramKey",
    "crypto/paramIV",
    "crypto/signM",
    "crypto/signK",
    "crypto/signA",
    "map/releaseKey",
    "map/debugKey",
    "map/geocoderUrl",
    "launch/pauseMs",
    "xmpp/pingIntervalMs",
    "xmpp/pingTimeoutMs",
    "xmpp/stableSessionMs",
};

// The launch pause is a second on a phone; anything beyond a minute is a mistake, not a setting.
constexpr qint64 MaxLaunchPauseMs = 60000;
// A ping more often than every second, or a server given less than a second to answer, would cut sound
// connections; more than an hour between pings (ten minutes to answer) would let a dead one stay.
constexpr qint64 MinPingMs = 1000;
constexpr qint64 MaxPingIntervalMs = 3600000;
constexpr qint64 MaxPingTimeoutMs = 600000;
// A session shorter than a second is no session; one that must last over an hour keeps a failing server's
// waits long after it mended.
constexpr qint64 MinStableSessionMs = 1000;
constexpr qint64 MaxStableSessionMs = 3600000;
// A request deadline beyond an hour is no deadline.
constexpr qint64 MaxRequestDeadlineSeconds = 3600;

void readInto(AppConfig &c, QSettings &s) {
    const Reader r(s, c.problems);
    for (const QString &key : s.allKeys()) {
        if (std::find(std::begin(KnownKeys), std::end(KnownKeys), key.toLatin1()) == std::end(KnownKeys))
            c.problems << QStringLiteral("unknown key \"%1\"").arg(key.left(80));
    }
    c.backendHost = r.text("backend/host", c.backendHost);
    c.backendScheme = r.text("backend/scheme", c.backendScheme);
    c.requestDeadlineSeconds =
        int(r.integer("backend/deadlineSeconds", c.requestDeadlineSeconds, 1, MaxRequestDeadlineSeconds));
    c.xmppHost = r.text("xmpp/host", c.xmppHost);
    c.xmppPort = quint16(r.integer("xmpp/port", c.xmppPort, 1, 65535));
    c.xmppDomain = r.text("xmpp/domain", c.xmppDomain);
    c.xmppPassword = r.text("xmpp/password", c.xmppPassword);
    c.xmppResource = r.text("xmpp/resource", c.xmppResource);
    c.pushSender = r.text("xmpp/pushSender", c.pushSender);
    c.xmppTls = r.flag("xmpp/tls", c.xmppTls);
    c.xmppPingIntervalMs =
        int(r.integer("xmpp/pingIntervalMs", c.xmppPingIntervalMs, MinPingMs, MaxPingIntervalMs));
    c.xmppPingTimeoutMs =
        int(r.integer("xmpp/pingTimeoutMs", c.xmppPingTimeoutMs, MinPingMs, MaxPingTimeoutMs));
    c.xmppStableSessionMs =
        int(r.integer("xmpp/stableSessionMs", c.xmppStableSessionMs, MinStableSessionMs, MaxStableSessionMs));
    c.paramKey = r.ascii("crypto/paramKey", c.paramKey);
    c.paramIV = r.ascii("crypto/paramIV", c.paramIV);
    c.signM = r.integer("crypto/signM", c.signM, 1, std::numeric_limits<qint64>::max());
    c.signK = r.integer("crypto/signK", c.signK, 1, std::numeric_limits<qint64>::max());
    c.signA = r.integer("crypto/signA", c.signA, 0, std::numeric_limits<qint64>::max());
    c.mapReleaseKey = r.text("map/releaseKey", c.mapReleaseKey);
    c.mapDebugKey = r.text("map/debugKey", c.mapDebugKey);
    c.geocoderUrl = r.text("map/geocoderUrl", c.geocoderUrl);
    c.launchPauseMs = int(r.integer("launch/pauseMs", c.launchPauseMs, 0, MaxLaunchPauseMs));
}

// QSettings takes almost anything as INI (lines it cannot read are skipped): every line must be blank, a
// comment, a [section] or a key=value, and the text must be text.
bool looksLikeIni(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    // Some editors begin a UTF-8 file with a byte-order mark; QSettings reads past it too.
    if (content.startsWith("\xef\xbb\xbf"))
        content.remove(0, 3);
    if (content.contains('\0') || QString::fromUtf8(content).contains(QChar::ReplacementCharacter))
        return false;
    for (const QByteArray &raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.contains('='))
            continue;
        if (!(line.startsWith('[') && line.endsWith(']')))
            return false;
    }
    return true;
}

} // namespace

AppConfig AppConfig::fromFile(const QString &path) {
    AppConfig config = builtIn();
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
        config.problems << QStringLiteral("the file cannot be read");
        return config;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !looksLikeIni(path)) {
        config.problems << QStringLiteral("the file is not an INI file");
        return config;
    }
    readInto(config, settings);
    return config;
}

AppConfig AppConfig::builtIn() {
    AppConfig config;
    QSettings settings(":/venora.conf", QSettings::IniFormat);
    readInto(config, settings);
    return config;
}

QString AppConfig::defaultConfigPath() {
    const QString fromEnv = qEnvironmentVariable("VENORA_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString inData = AppPaths::dataFolder() + "/venora.conf";
    return QFile::exists(inData) ? inData : QString();
}

AppConfig AppConfig::loadDefault() {
    const QString path = defaultConfigPath();
    return path.isEmpty() ? builtIn() : fromFile(path);
}

AppConfig AppConfig::forTool(const QString &path) {
    if (!path.isEmpty())
        return fromFile(path);
    const QString fromEnv = qEnvironmentVariable("VENORA_CONFIG");
    if (!fromEnv.isEmpty() && QFile::exists(fromEnv))
        return fromFile(fromEnv);
    return builtIn();
}

QString AppConfig::validate() const {
    if (!problems.isEmpty())
        return problems.first();
    if (paramKey.size() != 16)
        return QStringLiteral("[crypto] paramKey must be 16 bytes, it has %1").arg(paramKey.size());
    if (paramIV.size() != 16)
        return QStringLiteral("[crypto] paramIV must be 16 bytes, it has %1").arg(paramIV.size());
    if (signM <= 0 || signK <= 0 || signA < 0)
        return QStringLiteral("[crypto] signM and signK must be positive and signA not negative");
    if (backendHost.isEmpty())
        return QStringLiteral("[backend] host is empty");
    return {};
}

const AppConfig &AppConfig::current() {
    return currentConfig();
}

void AppConfig::setCurrent(const AppConfig &config) {
    currentConfig() = config;
}
