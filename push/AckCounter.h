#pragma once

#include <QtGlobal>

#include <set>

// The count of handled stanzas that stream management reports to the server ('h' of <a/>). Stanzas arrive
// in order and count as handled in the same order: a stanza that its receiver still has to store is held,
// and the count stops before the first held stanza until that one is released, whatever came after it.
class AckCounter {
public:
    // A stanza arrived; its number (the first stanza is 1).
    quint64 received() { return ++m_received; }
    quint64 receivedCount() const { return m_received; }

    // Holds a stanza that has arrived; false when it has not arrived or is held already.
    bool hold(quint64 number);
    // Releases a held stanza; true when the handled count moved.
    bool release(quint64 number);
    bool hasHolds() const { return !m_held.empty(); }

    quint64 handledCount() const;
    // 'h' as the server reads it: the handled count modulo 2^32.
    quint32 h() const { return quint32(handledCount()); }

private:
    quint64 m_received = 0;
    std::set<quint64> m_held;
};
