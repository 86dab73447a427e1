/*
 * Creates reachability monitors either through a factory installed for tests or as
 * SystemReachability objects. Once startNotifier is called, each monitor's statusChanged is linked
 * to the process-wide ReachabilityNotifier. The factory lives in a function-local static shared by
 * all the static constructors.
 */
#include "Reachability.h"

#include "net/ReachabilityNotifier.h"
#include "net/SystemReachability.h"

#include <memory>

namespace {

Reachability::Factory &factory() {
    static Reachability::Factory instance;
    return instance;
}

Reachability *make(Reachability::Scope scope, const QString &hostName, QObject *parent) {
    // The factory takes no parent, so the parent is attached afterwards; a factory that returns
    // null leaves the caller with null.
    Reachability *monitor = factory() ? factory()(scope, hostName) : new SystemReachability(scope);
    if (monitor && parent)
        monitor->setParent(parent);
    return monitor;
}

} // namespace

Reachability::Reachability(QObject *parent)
    : QObject(parent) {}

void Reachability::startNotifier() {
    // A second call returns early so the notifier is not connected twice, which would post two
    // notifications per change.
    if (m_notifying)
        return;
    m_notifying = true;
    // The notifier is the connection's context object, so the lambda is dropped if either object
    // is destroyed.
    connect(this, &Reachability::statusChanged, ReachabilityNotifier::instance(),
            [] { ReachabilityNotifier::instance()->post(); });
}

Reachability *Reachability::forHost(const QString &hostName, QObject *parent) {
    return make(Scope::Host, hostName, parent);
}

Reachability *Reachability::forLocalWiFi(QObject *parent) {
    return make(Scope::LocalWiFi, {}, parent);
}

Reachability *Reachability::forInternetConnection(QObject *parent) {
    return make(Scope::Internet, {}, parent);
}

void Reachability::setFactory(Factory newFactory) {
    factory() = std::move(newFactory);
}

bool Reachability::networkAvailable() {
    // These monitors have no parent and are deleted when this function returns.
    std::unique_ptr<Reachability> localWiFi(forLocalWiFi());
    std::unique_ptr<Reachability> internet(forInternetConnection());
    if (!localWiFi || !internet)
        return false;
    return networkAvailable(*localWiFi, *internet);
}

bool Reachability::networkAvailable(const Reachability &localWiFi, const Reachability &internet) {
    // The internet monitor is consulted only when local Wi-Fi reports NotReachable.
    if (localWiFi.currentReachabilityStatus() != NotReachable)
        return true;
    return internet.currentReachabilityStatus() != NotReachable;
}
