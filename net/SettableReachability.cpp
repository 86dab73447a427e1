/*
 * Stores a status set by hand and reports every set through statusChanged.
 */
#include "SettableReachability.h"

SettableReachability::SettableReachability(Status status, QObject *parent)
    : Reachability(parent)
    , m_status(status) {}

void SettableReachability::setStatus(Status status) {
    m_status = status;
    emit statusChanged(status);
}
