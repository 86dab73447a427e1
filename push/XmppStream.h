#pragma once

#include "push/DeferredAck.h"
#include "push/XmppIq.h"
#include "push/XmppMessage.h"
#include "push/XmppPresence.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace gloox {
class Tag;
}
class GlooxClient;
class XmppSocketConnection;
class QTimer;

// The client stream to the push server, driven on the main thread: the socket is a QTcpSocket and gloox
// parses what its readyRead delivers, so nothing here blocks and every signal arrives on the thread
// that owns the stream.
//
// Signing in takes two steps, as the login expects:
//   connectToServer()  -> connected()       the XML stream is open (after STARTTLS where that is used)
//   authenticateWithPassword() -> authenticated() or authenticationFailed()
// The stream stops after "connected" until a password is given; a password given while the
// stream is still connecting is used as soon as it opens. Authenticated means SASL, resource binding
// and session are done. No roster is fetched and no presence is sent on the client's behalf: the
// caller sends the presences it builds with sendElement().
//
// TLS: when AppConfig::current().xmppTls is set, the stream must be encrypted with STARTTLS: a server that
// offers none is dropped before any authentication ("tls-not-available"), and the server certificate must
// chain to the system's CA store (or a file given to setCaCertificateFiles()) and name the XMPP domain
// ("tls-failed" otherwise). SASL PLAIN is used only inside TLS; without TLS (the loopback development
// server) only SCRAM is offered, and the log says the stream is not encrypted.
//
// Keep-alive: once signed in, a stream that has heard nothing from the server for
// AppConfig::xmppPingIntervalMs sends an XMPP ping (urn:xmpp:ping); anything the server sends counts as an
// answer. Nothing within AppConfig::xmppPingTimeoutMs counts as a lost connection ("ping-timeout"), so a
// connection that died without a close (a network switch, a NAT time-out, a suspended machine) is noticed
// and the reconnect module takes over. The answers to these pings reach no iqReceived().
//
// What the server sends passes a StanzaScanner before gloox reads it: a stanza nested deeper than 32 elements
// or longer than 256 KiB closes the stream as a lost connection ("stanza-too-deep", "stanza-too-large",
// "malformed-xml" for XML that XMPP does not allow), so the reconnect module takes over.
//
// Stream management: where the server offers it (urn:xmpp:sm:3), the stream enables it once signed in,
// without resumption, and emits authenticated() only once the server has answered (<enabled/> or
// <failed/>), so the first presence, and what the server delivers for it, comes under it. The server then
// keeps every stanza it sends until the client acknowledges it, and delivers what a session ended without
// acknowledging again on a later session (prosody: from its offline store, where mod_offline runs). A stanza
// counts as handled once the signal that delivers it returns, unless a receiver (connected directly) calls
// deferAcknowledgement() during messageReceived(): then only once that receiver passes the returned
// DeferredAck to acknowledge(), typically after storing the message. Acknowledgements go in stanza order, so
// a deferred message holds back the count for everything after it, and while one is held the stream reads
// nothing more from the server. Without stream management nothing is deferred.
//
// Nothing of the XML, the SASL exchange or the password is ever logged.
class XmppStream : public QObject {
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, Connected, Authenticating, Authenticated };
    Q_ENUM(State)

    // Why the stream last closed.
    enum class DisconnectCause {
        None,                  // it has not closed since the last connect
        UserRequest,           // disconnect() was called
        AuthenticationFailure, // wrong password, no usable SASL mechanism, binding refused
        StreamError,           // the server closed the stream with an error (lastStreamErrorConditions())
        ConnectionLost         // refused, unreachable, dropped, closed by the server, TLS refused, a stanza
                               // refused, a ping unanswered (see above)
    };
    Q_ENUM(DisconnectCause)

    explicit XmppStream(QObject *parent = nullptr);
    ~XmppStream() override;

    void setHostName(const QString &hostName);
    QString hostName() const { return m_hostName; }
    void setHostPort(quint16 port);
    quint16 hostPort() const { return m_hostPort; }

    // Builds user@domain/resource, each part prepared (nodeprep, nameprep, resourceprep). An invalid
    // part leaves the JID unset and returns false; errorString() says which part and why.
    bool setMyJID(const QString &user, const QString &domain, const QString &resource);
    // The full JID: the one the server bound once authenticated, else the one set.
    QString myJID() const;

    // Kept for the platforms that can keep a socket alive in the background; a desktop socket needs
    // nothing, so this only records the wish.
    void setEnableBackgroundingOnSocket(bool enable) { m_backgrounding = enable; }
    bool enableBackgroundingOnSocket() const { return m_backgrounding; }

    // How long connecting (until the stream is open) and signing in (until authenticated) may wait for the
    // server; past it the connection counts as lost (reason "connection-timeout"). 30 s unless set; a
    // negative value returns to the default.
    static constexpr int DefaultConnectTimeoutMs = 30000;
    void setConnectTimeoutMs(int milliseconds) { m_connectTimeoutOverrideMs = milliseconds; }
    int connectTimeoutMs() const;

    // PEM files of CAs trusted for the TLS server certificate besides the system's CA store.
    void setCaCertificateFiles(const QStringList &files) { m_caFiles = files; }
    QStringList caCertificateFiles() const { return m_caFiles; }

    // Asynchronous; false (with errorString()) only when no attempt can start: no valid JID or no
    // host. Connecting an open or opening stream changes nothing and returns true.
    bool connectToServer();
    // Asynchronous; false when the stream is not connected or connecting, or the password is empty.
    // While an authentication runs or after it succeeded, a further call changes nothing.
    bool authenticateWithPassword(const QString &password);
    // Authenticates again with the password of the last authenticateWithPassword(); false when there
    // was none. The reconnect module signs in again with it.
    bool resumeAuthentication();

    // Sends the element as one stanza; false when the stream is not open.
    bool sendElement(const gloox::Tag &element);

    bool isStreamManagementEnabled() const;
    // Only while messageReceived() is emitted: keeps the message being delivered (and everything after it)
    // out of the acknowledgements until acknowledge(). Null when there is nothing to defer: no stream
    // management on this session, or called at another time.
    DeferredAck deferAcknowledgement();
    // Tells the server, in one acknowledgement, that these messages are handled. Null acks and those of an
    // earlier session (which the server delivers again) change nothing.
    void acknowledge(const QList<DeferredAck> &acks);
    // These messages could not be handled: when they belong to this session, the connection is dropped
    // without acknowledging them (a lost connection, "messages-not-handled"), so the server keeps them and
    // delivers them again on the session the reconnect module opens.
    void handBack(const QList<DeferredAck> &acks);
    // Closes the stream (a user disconnect: the reconnect module does not reopen it).
    void disconnect();

    State state() const { return m_state; }
    bool isConnected() const { return m_state >= State::Connected; }
    bool isAuthenticated() const { return m_state == State::Authenticated; }
    DisconnectCause disconnectCause() const { return m_disconnectCause; }
    QStringList lastStreamErrorConditions() const { return m_streamErrorConditions; }
    QString errorString() const { return m_errorString; }

signals:
    void connected();
    void authenticated();
    void authenticationFailed(const QString &condition);
    void messageReceived(const XmppMessage &message);
    void presenceReceived(const XmppPresence &presence);
    void iqReceived(const XmppIq &iq);
    // One per condition element of a stream error ("conflict" when the same JID signed in elsewhere);
    // disconnected() follows.
    void streamError(const QString &condition);
    void disconnected(const QString &reason);

private:
    class Observer;
    friend class Observer;

    void startAuthentication();
    void handleStreamOpened();
    void handleSessionEstablished();
    void handleStanza(const gloox::Tag &tag);
    void handleServerHeard();
    void holdReading(bool hold);
    std::vector<quint64> currentSessionNumbers(const QList<DeferredAck> &acks) const;
    XmppSocketConnection *socketConnection() const;
    void handleKeepAlive();
    void dropConnection(const QString &reason);
    void handleClosed(DisconnectCause cause, const QString &detail, const QStringList &streamErrors,
                      const QString &reason);
    void retireClient();
    void handleSilence();

    QString m_hostName;
    quint16 m_hostPort = 5222;
    QString m_user;
    QString m_domain;
    QString m_resource;
    bool m_jidValid = false;
    bool m_backgrounding = false;
    QStringList m_caFiles;

    State m_state = State::Disconnected;
    DisconnectCause m_disconnectCause = DisconnectCause::None;
    QStringList m_streamErrorConditions;
    QString m_errorString;
    QString m_password;
    bool m_authenticationPending = false;

    int m_connectTimeoutOverrideMs = -1;
    std::unique_ptr<Observer> m_observer;
    QTimer *m_silenceTimer;
    QTimer *m_keepAliveTimer;
    int m_pingIntervalMs = 0;
    int m_pingTimeoutMs = 0;
    bool m_pingUnanswered = false;
    bool m_deliveringMessage = false;
    std::unique_ptr<GlooxClient> m_client;
    std::vector<std::unique_ptr<GlooxClient>> m_retiredClients;
};
