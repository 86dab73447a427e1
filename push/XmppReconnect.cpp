#include "push/XmppReconnect.h"

#include "core/Clock.h"
#include "push/XmppStream.h"

XmppReconnect::XmppReconnect(QObject *parent)
    : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &XmppReconnect::attempt);
    m_stableTimer.setSingleShot(true);
    connect(&m_stableTimer, &QTimer::timeout, this, &XmppReconnect::handleSessionLasted);
}

XmppReconnect::~XmppReconnect() = default;

bool XmppReconnect::activate(XmppStream *stream) {
    if (!stream)
        return false;
    if (m_stream == stream)
        return true;
    deactivate();
    m_stream = stream;
    m_armed = stream->isConnected();
    connect(stream, &XmppStream::connected, this, &XmppReconnect::handleConnected);
    connect(stream, &XmppStream::authenticated, this, &XmppReconnect::handleAuthenticated);
    connect(stream, &XmppStream::disconnected, this, &XmppReconnect::handleDisconnected);
    return true;
}

void XmppReconnect::deactivate() {
    stop();
    if (m_stream)
        QObject::disconnect(m_stream, nullptr, this, nullptr);
    m_stream = nullptr;
    m_armed = false;
}

void XmppReconnect::setAutoReconnect(bool enabled) {
    m_autoReconnect = enabled;
    if (!enabled)
        stop();
}

void XmppReconnect::setReconnectDelays(int firstMs, int maxMs) {
    m_firstDelayMs = qMax(0, firstMs);
    m_maxDelayMs = qMax(m_firstDelayMs, maxMs);
    m_nextDelayMs = m_firstDelayMs;
}

void XmppReconnect::stop() {
    m_timer.stop();
    m_stableTimer.stop();
    m_reconnecting = false;
    m_nextDelayMs = m_firstDelayMs;
}

void XmppReconnect::handleConnected() {
    m_armed = true;
    // A reopened stream signs in with the password of the last sign-in; when the login does it too,
    // the second request changes nothing.
    if (m_reconnecting && m_autoReconnect)
        m_stream->resumeAuthentication();
}

// Signed in again: no attempt is pending, but the wait keeps its length until the session has lasted.
void XmppReconnect::handleAuthenticated() {
    m_armed = true;
    m_timer.stop();
    m_reconnecting = false;
    m_stableTimer.start(Clock::scaled(m_stableSessionMs));
}

void XmppReconnect::handleSessionLasted() {
    if (m_stream && m_stream->isAuthenticated())
        m_nextDelayMs = m_firstDelayMs;
}

void XmppReconnect::handleDisconnected(const QString &reason) {
    m_stableTimer.stop();
    if (!causeAllowsReconnect()) {
        m_armed = false;
        stop();
        return;
    }
    if (!m_armed || !m_autoReconnect)
        return;
    if (!m_reconnecting) {
        m_reconnecting = true;
        emit accidentalDisconnect(reason);
    }
    schedule();
}

bool XmppReconnect::causeAllowsReconnect() const {
    switch (m_stream->disconnectCause()) {
    case XmppStream::DisconnectCause::ConnectionLost:
        return true;
    case XmppStream::DisconnectCause::StreamError:
        return !m_stream->lastStreamErrorConditions().contains(QStringLiteral("conflict"));
    default:
        return false;
    }
}

void XmppReconnect::schedule() {
    if (!m_reconnecting || m_timer.isActive())
        return;
    m_timer.start(Clock::scaled(m_nextDelayMs));
    m_nextDelayMs = qMin(m_maxDelayMs, qMax(1, m_nextDelayMs * 2));
}

void XmppReconnect::attempt() {
    if (!m_stream || !m_reconnecting || !m_autoReconnect)
        return;
    // Reopened by someone else (the login, another module): a loss of that connection is this module's next
    // failure too, so it keeps its grown wait rather than stopping (the new connect has cleared the cause).
    if (m_stream->state() != XmppStream::State::Disconnected)
        return;
    if (!causeAllowsReconnect()) {
        // A user disconnect or a sign-in failure came while waiting.
        stop();
        return;
    }
    if (m_shouldAttempt && !m_shouldAttempt()) {
        stop();
        return;
    }
    if (!m_stream->connectToServer())
        schedule();
}
