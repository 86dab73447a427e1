#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// A received stanza whose acknowledgement to the server waits until its receiver has stored it (stream
// management, see XmppStream::deferAcknowledgement()). A null one defers nothing: the stream session had no
// stream management, so the server counts the stanza delivered as soon as it was sent. Copies may travel to
// other threads; comesAgain() may be asked from any thread.
class DeferredAck {
public:
    DeferredAck() = default;

    bool isNull() const { return !m_session; }

    // True once the stream session that delivered the stanza has ended without acknowledging it. The server
    // still holds such a stanza and delivers it again on a later session: storing it now would store it
    // twice.
    bool comesAgain() const { return m_session && m_session->ended.load(); }

    // What a session with stream management shares with the stanzas it delivered.
    struct Session {
        std::atomic<bool> ended = false;
    };

private:
    friend class XmppStream;
    DeferredAck(std::shared_ptr<const Session> session, quint64 number)
        : m_session(std::move(session))
        , m_number(number) {}

    std::shared_ptr<const Session> m_session;
    quint64 m_number = 0;
};
