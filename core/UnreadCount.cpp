#include "UnreadCount.h"

#include <atomic>

namespace {
std::atomic<quint64> lastSequence{0};
}

UnreadCount &UnreadCount::instance() {
    static UnreadCount count;
    return count;
}

quint64 UnreadCount::takeSequence() {
    return ++lastSequence;
}

void UnreadCount::beginSession(const QString &account) {
    m_account = account;
    set(0, takeSequence());
}

void UnreadCount::endSession() {
    m_account.clear();
    set(0, takeSequence());
}

bool UnreadCount::apply(const Reading &reading) {
    if (m_account.isEmpty() || reading.account != m_account || reading.count < 0 ||
        reading.sequence <= m_sequence)
        return false;
    set(reading.count, reading.sequence);
    return true;
}

void UnreadCount::reset() {
    m_account.clear();
    m_count = 0;
    m_sequence = takeSequence();
}

void UnreadCount::set(int count, quint64 sequence) {
    m_count = count;
    m_sequence = sequence;
    emit changed(count);
}
