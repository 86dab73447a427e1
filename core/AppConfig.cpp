#include "AppConfig.h"

#include "AppPaths.h"

#include <QFile>
#include <QSettings>

namespace {

AppConfig &currentConfig() {
    static AppConfig config = AppConfig::builtIn();
    return config;
}

void readInto(AppConfig &c, QSettings &s) {
    c.backendHost = s.value("backend/host", c.backendHost).toString();
    c.backendScheme = s.value("backend/scheme", c.backendScheme).toString();
    c.xmppHost = s.value("xmpp/host", c.xmppHost).toString();
    c.xmppPort = quint16(s.value("xmpp/port", c.xmppPort).toUInt());
    c.xmppDomain = s.value("xmpp/domain", c.xmppDomain).toString();
    c.xmppPassword = s.value("xmpp/password", c.xmppPassword).toString();
    c.xmppResource = s.value("xmpp/resource", c.xmppResource).toString();
    c.pushSender = s.value("xmpp/pushSender", c.pushSender).toString();
    c.xmppTls = s.value("xmpp/tls", c.xmppTls).toBool();
    c.paramKey = s.value("crypto/paramKey", QString::fromLatin1(c.paramKey)).toString().toLatin1();
    c.paramIV = s.value("crypto/paramIV", QString::fromLatin1(c.paramIV)).toString().toLatin1();
    c.signM = s.value("crypto/signM", c.signM).toLongLong();
    c.signK = s.value("crypto/signK", c.signK).toLongLong();
    c.signA = s.value("crypto/signA", c.signA).toLongLong();
    c.mapReleaseKey = s.value("map/releaseKey", c.mapReleaseKey).toString();
    c.mapDebugKey = s.value("map/debugKey", c.mapDebugKey).toString();
    c.geocoderUrl = s.value("map/geocoderUrl", c.geocoderUrl).toString();
    c.launchPauseMs = s.value("launch/pauseMs", c.launchPauseMs).toInt();
}

} // namespace

AppConfig AppConfig::fromFile(const QString &path) {
    AppConfig config = builtIn();
    QSettings settings(path, QSettings::IniFormat);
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

QString AppConfig::validate() const {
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
