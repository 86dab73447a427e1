#pragma once

#include "push/AckCounter.h"
#include "push/DeferredAck.h"
#include "push/StanzaScanner.h"

#include <QString>
#include <QStringList>

#include <vector>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>

// The gloox client behind XmppStream, shaped for a stream that signs in on request:
// - it is created without a password, so after the stream opens (and STARTTLS) gloox reports a connect
//   without authenticating; authenticate() then starts SASL on that open stream;
// - no roster is fetched and no initial presence is sent after the session is established;
// - message, presence and IQ stanzas go to the observer as received; an IQ "get" or "set" is never
//   answered with an error (gloox answers only XMPP pings);
// - the conditions of a stream error and of a SASL failure are kept for the report on close;
// - a keep-alive ping's answer is taken here and reaches no observer; every element the server completes
//   is reported as a sign of life;
// - every byte from the server passes a StanzaScanner before gloox parses it (after TLS, where that is
//   on): a stanza too deep or too large closes the stream with a policy-violation stream error instead;
// - stream management (urn:xmpp:sm:3), where the server offers it after sign-in, is enabled without
//   resumption, and the session is reported established only once the server answered with <enabled/> or
//   <failed/>: nothing the caller sends on it (the first presence) runs ahead of stream management. From the
//   server's <enabled/> on, every stanza received is counted; a held stanza (holdReceivedStanza()) and
//   everything after it stay out of the count until it is released. The server's <r/> is answered at once
//   with the count; while stanzas are held, the release that moves the count sends it, asked or not. gloox's
//   own stream management stays off: it would count a stanza as handled as soon as it was parsed.
// One instance serves one connection; a new connection gets a new client.
class GlooxClient : public gloox::Client, public gloox::ConnectionListener {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void streamOpened() = 0;
        virtual void sessionEstablished() = 0;
        virtual void stanzaReceived(const gloox::Tag &stanza) = 0;
        // The server completed an element: a stanza, or anything else of the stream.
        virtual void serverHeard() = 0;
        // True when a received stanza is held: read nothing more from the server until false. The rest of
        // the piece being parsed is still delivered.
        virtual void holdReading(bool) {}
        virtual void streamManagementEnabled() {}
        // authFailure is set when the close ends a failed sign-in, refusedInput (StanzaScanner::reason())
        // when the client closed because of what the server sent.
        virtual void closed(gloox::ConnectionError error, const QString &authFailure,
                            const QStringList &streamErrors, const QString &refusedInput) = 0;
    };

    // plainAllowed: the stream is encrypted (TLS required), so SASL PLAIN may be used.
    GlooxClient(const gloox::JID &jid, Observer *observer, bool plainAllowed,
                StanzaScanner::Limits limits = StanzaScanner::Limits());
    ~GlooxClient() override;

    // No further calls reach the observer; stanzas still held will come again from the server.
    void detach();
    bool isDetached() const { return m_observer == nullptr; }

    // Starts SASL with the password on the open stream; false when no offered mechanism is usable.
    bool authenticate(const std::string &password);
    // Closes the stream and reports the close as a failed sign-in with the condition.
    void failSignIn(const QString &condition);
    // Sends the server an XMPP ping (urn:xmpp:ping).
    void sendPing();

    // Null until the server has enabled stream management on this connection.
    std::shared_ptr<const DeferredAck::Session> ackSession() const { return m_ackSession; }
    // Holds the stanza received last (the one being delivered); its number, 0 when nothing can be held.
    quint64 holdReceivedStanza();
    // Releases held stanzas; when that moves the count, the server is told at once.
    void releaseStanzas(const std::vector<quint64> &numbers);
    // Tells the server what is handled before the client closes the stream, asked or not: otherwise it would
    // deliver again what came since its last request.
    void acknowledgeBeforeClose();

    void handleTag(gloox::Tag *tag) override;
    void handleReceivedData(const gloox::ConnectionBase *connection, const std::string &data) override;
    void handleDecryptedData(const gloox::TLSBase *base, const std::string &data) override;

    void onConnect() override;
    void onDisconnect(gloox::ConnectionError error) override;
    void onResourceBindError(const gloox::Error *error) override;
    void onSessionCreateError(const gloox::Error *error) override;
    bool onTLSConnect(const gloox::CertInfo &info) override;

private:
    void rosterFilled() override;
    bool deliverStanza(const gloox::Tag &tag);
    bool handleStreamManagement(const gloox::Tag &tag);
    void sendAck();
    void endAckSession();
    void establishSession();
    bool admit(const std::string &data);

    Observer *m_observer;
    QString m_authFailure;
    QStringList m_streamErrors;
    StanzaScanner m_scanner;
    QString m_refusedInput;
    std::string m_pingId;
    bool m_sessionEstablished = false;
    bool m_streamManagementOffered = false;
    bool m_enableSent = false;
    std::shared_ptr<DeferredAck::Session> m_ackSession;
    AckCounter m_acks;
};
