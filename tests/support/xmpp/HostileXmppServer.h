#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

// An XMPP server on loopback that misbehaves on purpose, recording every byte a client sends it.
class HostileXmppServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Silent,         // takes the connection and never says a word
        PlainOnly,      // opens the stream offering no STARTTLS and only SASL PLAIN
        SilentInSignIn, // opens the stream offering SCRAM-SHA-1 and PLAIN, then ignores the authentication
    };

    explicit HostileXmppServer(Behaviour behaviour, QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    int acceptedCount() const { return m_accepted; }
    QByteArray received() const { return m_received; }

private:
    void accept();

    Behaviour m_behaviour;
    QTcpServer m_server;
    int m_accepted = 0;
    QByteArray m_received;
};
