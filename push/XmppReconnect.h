#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class XmppStream;

// Reopens a stream that was lost by accident and signs it in again with the password of its last
// sign-in. An accident is a lost connection or a stream error other than "conflict" on a stream that
// had opened; a user disconnect, a "conflict" and an authentication failure stop it until the stream
// opens again. Attempts wait 1 s, 2 s, 4 s ... up to 60 s (durations scaled by Clock); the wait starts
// again from the first only once a signed-in session has lasted setStableSessionMs() (a minute), so a server
// that signs the client in and throws it out again sees the waits grow to the largest, as an unreachable
// one does; a session lost before it was usable is a failure too. Several modules may watch one stream: only
// one reopens it, and each counts every loss as a failure, whichever of them reopened it.
class XmppReconnect : public QObject {
    Q_OBJECT
public:
    explicit XmppReconnect(QObject *parent = nullptr);
    ~XmppReconnect() override;

    // Watches the stream; activating again on the same stream changes nothing. Activating on another
    // stream moves the module there.
    bool activate(XmppStream *stream);
    void deactivate();
    bool isActive() const { return !m_stream.isNull(); }
    XmppStream *stream() const { return m_stream; }

    void setAutoReconnect(bool enabled);
    bool autoReconnect() const { return m_autoReconnect; }

    // Asked before each attempt; an empty function (the default) always says yes.
    void setShouldAttemptAutoReconnect(std::function<bool()> decide) { m_shouldAttempt = std::move(decide); }

    // Unscaled first and largest wait between attempts.
    void setReconnectDelays(int firstMs, int maxMs);
    // Unscaled time a signed-in session must last before the waits start again from the first.
    static constexpr int DefaultStableSessionMs = 60000;
    void setStableSessionMs(int milliseconds) { m_stableSessionMs = qMax(0, milliseconds); }
    int stableSessionMs() const { return m_stableSessionMs; }
    bool isReconnectScheduled() const { return m_timer.isActive(); }
    // Cancels a scheduled attempt and forgets the lost stream.
    void stop();

signals:
    void accidentalDisconnect(const QString &reason);

private:
    void handleConnected();
    void handleAuthenticated();
    void handleDisconnected(const QString &reason);
    void handleSessionLasted();
    void attempt();
    void schedule();
    bool causeAllowsReconnect() const;

    QPointer<XmppStream> m_stream;
    QTimer m_timer;
    QTimer m_stableTimer; // runs while a signed-in session has not yet lasted long enough
    std::function<bool()> m_shouldAttempt;
    bool m_autoReconnect = false;
    bool m_armed = false;        // the stream opened since it was last stopped for good
    bool m_reconnecting = false; // a lost stream is being reopened
    int m_firstDelayMs = 1000;
    int m_maxDelayMs = 60000;
    int m_nextDelayMs = 1000;
    int m_stableSessionMs = DefaultStableSessionMs;
};
