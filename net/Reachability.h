#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Reachability monitor of a host, of any route, of the local Wi-Fi or of the internet. Once its notifier
// is started, each status change is also announced to the whole process through ReachabilityNotifier,
// queued on the main thread.
class Reachability : public QObject {
    Q_OBJECT
public:
    enum Status {
        NotReachable,
        ViaWiFi, // a wired link counts as Wi-Fi
        ViaWWAN,
    };
    Q_ENUM(Status)

    enum class Scope {
        Host, // a host name's route (any route to the network)
        LocalWiFi,
        Internet,
    };

    explicit Reachability(QObject *parent = nullptr);

    virtual Status currentReachabilityStatus() const = 0;
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }

    // Starts announcing changes to the process (ReachabilityNotifier); before that only statusChanged is
    // emitted.
    void startNotifier();
    bool isNotifying() const { return m_notifying; }

    // Monitors of the system (or of the factory set for tests); the caller owns them.
    static Reachability *forHost(const QString &hostName, QObject *parent = nullptr);
    static Reachability *forLocalWiFi(QObject *parent = nullptr);
    static Reachability *forInternetConnection(QObject *parent = nullptr);

    using Factory = std::function<Reachability *(Scope scope, const QString &hostName)>;
    // Replaces the system monitors, e.g. with SettableReachability; an empty factory restores them.
    static void setFactory(Factory factory);

    // True when the local Wi-Fi is reachable, else when the internet is reachable; read synchronously from
    // fresh monitors that are not kept.
    static bool networkAvailable();
    static bool networkAvailable(const Reachability &localWiFi, const Reachability &internet);

signals:
    void statusChanged(Reachability::Status status);

private:
    bool m_notifying = false;
};
