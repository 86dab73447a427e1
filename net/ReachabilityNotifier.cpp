/*
 * Holds one lazily created, never deleted notifier that lives on the application object's thread
 * when one exists; post queues the reachabilityChanged emission onto that thread.
 */
#include "ReachabilityNotifier.h"

#include <QCoreApplication>

ReachabilityNotifier *ReachabilityNotifier::instance() {
    static ReachabilityNotifier *notifier = [] {
        auto *created = new ReachabilityNotifier;
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return notifier;
}

void ReachabilityNotifier::post() {
    QMetaObject::invokeMethod(this, &ReachabilityNotifier::reachabilityChanged, Qt::QueuedConnection);
}
