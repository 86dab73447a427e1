#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Everything a phone build compiles in, read once at start-up from an INI file:
// $VENORA_CONFIG, else <data folder>/venora.conf, else the built-in resources/venora.conf.
struct AppConfig {
    QString backendHost; // host name with an optional ":port"
    QString backendScheme;
    // The longest any HTTP request of the client may take, however steadily it moves (an upload's counted
    // from when its bytes are out): the deadline of every reader.
    int requestDeadlineSeconds = 60;

    QString xmppHost;
    quint16 xmppPort = 5222;
    QString xmppDomain;
    QString xmppPassword;
    QString xmppResource;
    QString pushSender;
    bool xmppTls = false;
    // Keep-alive of the push stream: after this long without a word from the server it is pinged, and a ping
    // unanswered for xmppPingTimeoutMs counts as a lost connection.
    int xmppPingIntervalMs = 60000;
    int xmppPingTimeoutMs = 20000;
    // How long a signed-in push stream must last before the reconnect waits start again from the first.
    int xmppStableSessionMs = 60000;

    QByteArray paramKey;
    QByteArray paramIV;
    qint64 signM = 1;
    qint64 signK = 1;
    qint64 signA = 0;

    QString mapReleaseKey;
    QString mapDebugKey;
    QString geocoderUrl;

    int launchPauseMs = 1000;

    // What was wrong in the file read: a value that does not fit its key, a key not known here, a file that
    // cannot be read or is no INI file. validate() reports the first.
    QStringList problems;

    // Reads an INI file; keys it lacks keep the built-in defaults, keys it has must fit (problems).
    static AppConfig fromFile(const QString &path);
    static AppConfig builtIn();
    // Picks the file as described above; the data folder must be known (AppPaths).
    static AppConfig loadDefault();
    static QString defaultConfigPath();
    // What a development tool runs with: the file given, else $VENORA_CONFIG when that file exists, else the
    // built-in configuration (a tool never reads the client's data folder).
    static AppConfig forTool(const QString &path);

    // Empty when usable, else a sentence saying what is wrong (e.g. a key that is not 16 bytes).
    QString validate() const;

    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);
};
