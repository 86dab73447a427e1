#pragma once

#include "net/Reachability.h"

class QTimer;

// The system's view of the network: QNetworkInformation (the "networkmanager" backend, else "glib"),
// else the network interfaces polled every few seconds.
class SystemReachability : public Reachability {
    Q_OBJECT
public:
    explicit SystemReachability(Scope scope, QObject *parent = nullptr);

    Status currentReachabilityStatus() const override;

private:
    void reevaluate();
    static bool loadSystemBackend();

    Scope m_scope;
    Status m_lastStatus;
    QTimer *m_pollTimer = nullptr;
};
