/*
 * Held numbers sit in an ordered set whose smallest member bounds the count: with 5 received and 3
 * and 4 held, handledCount() is 2.
 */
#include "push/AckCounter.h"

bool AckCounter::hold(quint64 number) {
    if (number == 0 || number > m_received)
        return false;
    return m_held.insert(number).second;
}

bool AckCounter::release(quint64 number) {
    const auto held = m_held.find(number);
    if (held == m_held.end())
        return false;
    const bool first = held == m_held.begin();
    m_held.erase(held);
    return first;
}

quint64 AckCounter::handledCount() const {
    return m_held.empty() ? m_received : *m_held.begin() - 1;
}
