#pragma once

#include "push/StanzaScanner.h"

#include <QString>
#include <QStringList>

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
//   on): a stanza too deep or too large closes the stream with a policy-violation stream error instead.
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
        // authFailure is set when the close ends a failed sign-in, refusedInput (StanzaScanner::reason())
        // when the client closed because of what the server sent.
        virtual void closed(gloox::ConnectionError error, const QString &authFailure,
                            const QStringList &streamErrors, const QString &refusedInput) = 0;
    };

    // plainAllowed: the stream is encrypted (TLS required), so SASL PLAIN may be used.
    GlooxClient(const gloox::JID &jid, Observer *observer, bool plainAllowed,
                StanzaScanner::Limits limits = StanzaScanner::Limits());
    ~GlooxClient() override;

    // No further calls reach the observer.
    void detach() { m_observer = nullptr; }
    bool isDetached() const { return m_observer == nullptr; }

    // Starts SASL with the password on the open stream; false when no offered mechanism is usable.
    bool authenticate(const std::string &password);
    // Closes the stream and reports the close as a failed sign-in with the condition.
    void failSignIn(const QString &condition);
    // Sends the server an XMPP ping (urn:xmpp:ping).
    void sendPing();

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
    bool admit(const std::string &data);

    Observer *m_observer;
    QString m_authFailure;
    QStringList m_streamErrors;
    StanzaScanner m_scanner;
    QString m_refusedInput;
    std::string m_pingId;
    bool m_sessionEstablished = false;
};
