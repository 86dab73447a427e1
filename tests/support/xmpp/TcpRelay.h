#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

// A loopback TCP relay in front of a server: clients connect to port() and every connection is piped
// to the target. cutAll() drops every piped connection at once, as a lost network would, while the
// relay keeps accepting new ones; freezeAll() keeps them open but passes nothing on any more, in either
// direction, as a network that lost them without a word would.
class TcpRelay : public QObject {
    Q_OBJECT
public:
    TcpRelay(const QString &targetHost, quint16 targetPort, QObject *parent = nullptr);
    ~TcpRelay() override;

    // Listens on the port (a free one when 0); listening again after close() reuses the last port.
    bool listen(quint16 port = 0);
    // Stops accepting: connecting to port() is refused. Piped connections stay.
    void close();
    quint16 port() const { return m_port; }
    // Connections accepted since the relay started listening.
    int acceptedCount() const { return m_accepted; }
    int openCount() const;
    void cutAll();
    void freezeAll();
    // Every byte the clients sent, passed on or not.
    QByteArray fromClients() const { return m_fromClients; }
    // 'h' of the last stream-management acknowledgement (<a/>) among those bytes; -1 before the first.
    qint64 lastAcknowledged() const;

private:
    struct Pipe {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        std::shared_ptr<bool> frozen;
    };
    void accept();
    void close(Pipe &pipe);

    QString m_targetHost;
    quint16 m_targetPort;
    QTcpServer m_server;
    QList<Pipe> m_pipes;
    quint16 m_port = 0;
    int m_accepted = 0;
    QByteArray m_fromClients;
};
