#include "PushNotificationQueue.h"

#include <algorithm>
#include <vector>

void PushNotificationQueue::add(const QList<OfMessage> &messages, qint64 nowMs) {
    for (const OfMessage &message : messages)
        m_held.push_back({message, nowMs});
}

void PushNotificationQueue::clear() {
    m_held.clear();
    m_released.clear();
    m_burstCount = 0;
}

qint64 PushNotificationQueue::nextDueMs() const {
    return m_held.empty() ? -1 : m_held.front().arrivedMs + m_delayMs;
}

QList<PushNotificationQueue::Notice> PushNotificationQueue::takeDue(qint64 nowMs) {
    QList<Notice> notices;
    std::size_t due = 0;
    while (due < m_held.size() && m_held[due].arrivedMs + m_delayMs <= nowMs)
        ++due;
    if (due == 0)
        return notices;

    // Arrival times of every message that can share a delay with a due one, oldest first. A due message's
    // delay is over, so every message that arrived within one delay of it is known by now.
    std::vector<qint64> times(m_released.begin(), m_released.end());
    for (const Held &held : m_held)
        times.push_back(held.arrivedMs);
    const std::size_t first = m_released.size();

    // A message belongs to a burst when some span shorter than the delay holds it and at least BurstSize
    // messages. Spans are taken from each message on; `covered` is the last message of a full span begun so
    // far.
    std::size_t end = 0;
    std::ptrdiff_t covered = -1;
    for (std::size_t i = 0; i < first + due; ++i) {
        end = std::max(end, i);
        while (end + 1 < times.size() && times[end + 1] - times[i] < m_delayMs)
            ++end;
        if (end - i + 1 >= std::size_t(BurstSize))
            covered = std::max(covered, std::ptrdiff_t(end));
        if (i < first)
            continue;
        if (covered >= std::ptrdiff_t(i)) {
            ++m_burstCount;
            continue;
        }
        if (m_burstCount > 0)
            notices.append({OfMessage(), std::exchange(m_burstCount, 0)});
        notices.append({m_held[i - first].message, 0});
    }

    for (std::size_t i = 0; i < due; ++i) {
        m_released.push_back(m_held.front().arrivedMs);
        m_held.pop_front();
    }
    // Nothing more is held: the burst, if one was running, is over.
    if (m_held.empty() && m_burstCount > 0)
        notices.append({OfMessage(), std::exchange(m_burstCount, 0)});
    forgetReleasedBefore(nowMs);
    return notices;
}

void PushNotificationQueue::forgetReleasedBefore(qint64 nowMs) {
    // A message to come arrives no earlier than the oldest held one (or now).
    const qint64 earliest = m_held.empty() ? nowMs : m_held.front().arrivedMs;
    while (!m_released.empty() && m_released.front() <= earliest - m_delayMs)
        m_released.pop_front();
}
