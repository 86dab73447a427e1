#pragma once

#include "net/Reachability.h"

// A monitor whose status is set by hand (tests, demos).
class SettableReachability : public Reachability {
    Q_OBJECT
public:
    explicit SettableReachability(Status status = NotReachable, QObject *parent = nullptr);

    Status currentReachabilityStatus() const override { return m_status; }
    // Emits statusChanged (and the process notification when started) even when the status stays the same,
    // as a system report would.
    void setStatus(Status status);

private:
    Status m_status;
};
