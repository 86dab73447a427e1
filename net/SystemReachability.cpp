/*
 * Reports whether the network is reachable for the chosen scope. It asks QNetworkInformation when
 * a backend loads and gives a known reachability, and otherwise scans the network interfaces. The
 * constructor stores the first status, links the backend's change signals and a three-second poll
 * timer to reevaluate, and queues the first statusChanged. reevaluate emits only when the status
 * differs from the stored one.
 */
#include "SystemReachability.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

namespace {

constexpr int PollIntervalMs = 3000;

using Status = Reachability::Status;

// The interfaces' view when no system backend answers: any running, non-loopback interface with an
// address is a route; point-to-point and phone links count as cellular.
Status statusFromInterfaces() {
    // wwan only records that a cellular-type link was seen. The first qualifying non-cellular
    // interface returns ViaWiFi at once, so with ppp0 and eth0 both up the result is ViaWiFi in
    // either order.
    bool wwan = false;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack) || interface.addressEntries().isEmpty())
            continue;
        if (interface.type() == QNetworkInterface::Ppp || interface.type() == QNetworkInterface::Phonet)
            wwan = true;
        else
            return Reachability::ViaWiFi;
    }
    return wwan ? Reachability::ViaWWAN : Reachability::NotReachable;
}

// Every medium other than Cellular, including Unknown and Ethernet, maps to ViaWiFi.
Status byMedium(const QNetworkInformation *information) {
    return information->transportMedium() == QNetworkInformation::TransportMedium::Cellular
               ? Reachability::ViaWWAN
               : Reachability::ViaWiFi;
}

} // namespace

SystemReachability::SystemReachability(Scope scope, QObject *parent)
    : Reachability(parent)
    , m_scope(scope) {
    // Computed before any signal is connected, so the first reevaluate compares against a real
    // status.
    m_lastStatus = currentReachabilityStatus();
    if (loadSystemBackend()) {
        auto *information = QNetworkInformation::instance();
        connect(information, &QNetworkInformation::reachabilityChanged, this,
                &SystemReachability::reevaluate);
        connect(information, &QNetworkInformation::transportMediumChanged, this,
                &SystemReachability::reevaluate);
    }
    // The timer runs whether or not a backend loaded, so the interface fallback is re-read every
    // PollIntervalMs too.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &SystemReachability::reevaluate);
    m_pollTimer->start();
    // The first report comes soon after the monitor starts, as the status is then known.
    QMetaObject::invokeMethod(
        this, [this] { emit statusChanged(m_lastStatus); }, Qt::QueuedConnection);
}

bool SystemReachability::loadSystemBackend() {
    // The static makes the load attempt happen once per process; glib is tried only when
    // networkmanager fails to load.
    static const bool loaded = QNetworkInformation::loadBackendByName(u"networkmanager") ||
                               QNetworkInformation::loadBackendByName(u"glib");
    return loaded && QNetworkInformation::instance();
}

Reachability::Status SystemReachability::currentReachabilityStatus() const {
    const QNetworkInformation *information = loadSystemBackend() ? QNetworkInformation::instance() : nullptr;
    // An Unknown answer from the backend is treated the same as having no backend.
    if (!information || information->reachability() == QNetworkInformation::Reachability::Unknown) {
        const Status fromInterfaces = statusFromInterfaces();
        // With only point-to-point or phone links up, LocalWiFi reports NotReachable rather than
        // ViaWWAN.
        if (m_scope == Scope::LocalWiFi && fromInterfaces == ViaWWAN)
            return NotReachable;
        return fromInterfaces;
    }

    const auto reachability = information->reachability();
    switch (m_scope) {
    case Scope::Host:
        // For Host, every state but Disconnected (Local, Site, Online) counts as reachable.
        return reachability == QNetworkInformation::Reachability::Disconnected ? NotReachable
                                                                               : byMedium(information);
    case Scope::LocalWiFi:
        if (reachability == QNetworkInformation::Reachability::Disconnected)
            return NotReachable;
        return byMedium(information) == ViaWiFi ? ViaWiFi : NotReachable;
    case Scope::Internet:
        // Internet needs Online; Local or Site give NotReachable.
        return reachability == QNetworkInformation::Reachability::Online ? byMedium(information)
                                                                         : NotReachable;
    }
    // Reached only for a Scope value outside the three cases.
    return NotReachable;
}

void SystemReachability::reevaluate() {
    const Status status = currentReachabilityStatus();
    // Repeated poll ticks with an unchanged status emit nothing.
    if (status == m_lastStatus)
        return;
    m_lastStatus = status;
    emit statusChanged(status);
}
