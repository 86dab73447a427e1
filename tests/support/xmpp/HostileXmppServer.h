#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

// An XMPP server on loopback that misbehaves on purpose, recording every byte a client sends it.
class HostileXmppServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Silent,         // takes the connection and never says a word
        PlainOnly,      // opens the stream offering no STARTTLS and only SASL PLAIN
        SilentInSignIn, // opens the stream offering SCRAM-SHA-1 and PLAIN, then ignores the authentication
        Relay,          // pipes every connection to a real server (setUpstream()) until attack()
        RelayWithoutStreamManagementAnswer, // as Relay, but the client's <enable/> never reaches the server,
                                            // so it is never answered
    };

    enum class Attack {
        NestedStanza,  // a message a million elements deep, closed again: about 7 MB
        EndlessStanza, // "<message><body>" and then 1 MiB blocks of text for as long as the client reads
        StreamError,   // closes the stream with an error (internal-server-error), as a failing server does
    };

    explicit HostileXmppServer(Behaviour behaviour, QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    int acceptedCount() const { return m_accepted; }
    QByteArray received() const { return m_received; }

    void setUpstream(const QString &host, quint16 port);
    // On every piped connection open now: the real server is heard no more, and the client gets the attack.
    // Connections accepted later are piped as before.
    void attack(Attack attack);
    // Bytes of attacks written to clients so far.
    qint64 attackBytes() const { return m_attackBytes; }

private:
    struct Pipe {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        bool attacked = false;
    };

    void accept();
    void answer(QTcpSocket *socket, const QByteArray &data);
    void pipe(QTcpSocket *client);
    void flood(QTcpSocket *client);

    Behaviour m_behaviour;
    QTcpServer m_server;
    int m_accepted = 0;
    QByteArray m_received;
    QString m_upstreamHost;
    quint16 m_upstreamPort = 0;
    QList<Pipe> m_pipes;
    qint64 m_attackBytes = 0;
};
