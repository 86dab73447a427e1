#pragma once

#include "store/OfMessage.h"

#include <QList>

#include <deque>

// The local notifications of pushed messages, each held for its delay (one second after the message
// arrived) and then released: one notification per message for ordinary traffic, but a burst - more than
// three messages within one delay - ends in a single notice that says how many messages it held, once the
// burst is over. Times are milliseconds on any steady clock; the caller's timer asks for the due notices.
class PushNotificationQueue {
public:
    static constexpr int BurstSize = 4; // this many messages within one delay make a burst

    struct Notice {
        OfMessage message;  // a message of its own (burstCount 0)
        int burstCount = 0; // > 0: the notice of a burst of that many messages
    };

    // The delay of every notice, also the span within which messages make a burst.
    void setDelayMs(qint64 delayMs) { m_delayMs = delayMs; }
    qint64 delayMs() const { return m_delayMs; }

    void add(const QList<OfMessage> &messages, qint64 nowMs);
    // Drops every notice still to come, of single messages and of a running burst.
    void clear();
    // The notices due by now, in the order their messages arrived.
    QList<Notice> takeDue(qint64 nowMs);
    // When the next message's delay ends; -1 when none is held.
    qint64 nextDueMs() const;

private:
    struct Held {
        OfMessage message;
        qint64 arrivedMs;
    };
    void forgetReleasedBefore(qint64 nowMs);

    qint64 m_delayMs = 1000;
    std::deque<Held> m_held;
    // Arrival times of released messages that can still share a delay with a message to come.
    std::deque<qint64> m_released;
    int m_burstCount = 0; // messages of the burst whose notice is still to come
};
