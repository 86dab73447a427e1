#pragma once

#include <QObject>

// The process-wide reachability-change notification. Receivers run in the order they connected.
class ReachabilityNotifier : public QObject {
    Q_OBJECT
public:
    static ReachabilityNotifier *instance();

    // Posts reachabilityChanged on the main thread's queue.
    void post();

signals:
    void reachabilityChanged();

private:
    ReachabilityNotifier() = default;
};
