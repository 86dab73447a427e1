/*
 * Pipes each loopback connection to the target through a pair of sockets whose signals copy bytes
 * both ways. accept() builds one Pipe per connection, with a frozen flag that the copying and
 * closing lambdas share, so freezeAll() takes effect on their next signal without touching any
 * connection. Every byte a client sends is also appended to m_fromClients, whether it is passed on
 * or not, and lastAcknowledged() scans that log. cutAll() aborts both sockets of each pipe and
 * forgets them; the destructor calls it.
 */
#include "tests/support/xmpp/TcpRelay.h"

#include <QRegularExpression>
#include <QTcpSocket>

TcpRelay::TcpRelay(const QString &targetHost, quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetHost(targetHost)
    , m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::accept);
}

TcpRelay::~TcpRelay() {
    cutAll();
}

bool TcpRelay::listen(quint16 port) {
    // On the first call m_port is still 0, so the system picks a port; after close(), listen()
    // binds the port used last.
    if (port == 0)
        port = m_port;
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Read back because, with port 0, the real port is known only after binding.
    m_port = m_server.serverPort();
    return true;
}

void TcpRelay::close() {
    m_server.close();
}

int TcpRelay::openCount() const {
    int open = 0;
    for (const Pipe &pipe : m_pipes) {
        if (pipe.client && pipe.client->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void TcpRelay::accept() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        auto *server = new QTcpSocket(this);
        client->setParent(this);
        const auto frozen = std::make_shared<bool>(false);
        m_pipes.append(Pipe{client, server, frozen});
        // Bytes from the client wait in its buffer until the server side is connected.
        const auto toServer = [this, client, server, frozen] {
            // A frozen pipe still drains and logs the client's bytes, even before the server side
            // has connected.
            if (server->state() != QAbstractSocket::ConnectedState && !*frozen)
                return;
            const QByteArray data = client->readAll();
            m_fromClients += data;
            if (!*frozen)
                server->write(data);
        };
        // The opposite socket is the context, so the lambda is dropped when either socket is
        // deleted.
        connect(client, &QTcpSocket::readyRead, server, toServer);
        // Flushes what the client sent before the server side was connected.
        connect(server, &QTcpSocket::connected, server, toServer);
        connect(server, &QTcpSocket::readyRead, client, [client, server, frozen] {
            const QByteArray data = server->readAll();
            if (!*frozen)
                client->write(data);
        });
        // What is still buffered (a stream error just before the close) goes through first. A frozen pipe
        // passes no close either.
        const auto closeBoth = [client, server, frozen] {
            if (*frozen)
                return;
            if (client->bytesAvailable() && server->state() == QAbstractSocket::ConnectedState)
                server->write(client->readAll());
            if (server->bytesAvailable() && client->state() == QAbstractSocket::ConnectedState)
                client->write(server->readAll());
            client->disconnectFromHost();
            server->disconnectFromHost();
        };
        connect(client, &QTcpSocket::disconnected, server, closeBoth);
        connect(server, &QTcpSocket::disconnected, client, closeBoth);
        // If the target cannot be reached, the client is closed as well.
        connect(server, &QTcpSocket::errorOccurred, client, closeBoth);
        server->connectToHost(m_targetHost, m_targetPort);
    }
}

void TcpRelay::close(Pipe &pipe) {
    if (pipe.client) {
        pipe.client->abort();
        pipe.client->deleteLater();
    }
    if (pipe.server) {
        pipe.server->abort();
        pipe.server->deleteLater();
    }
}

void TcpRelay::freezeAll() {
    // Only existing pipes are frozen; connections accepted later get a fresh flag set to false.
    for (const Pipe &pipe : std::as_const(m_pipes))
        *pipe.frozen = true;
}

void TcpRelay::cutAll() {
    for (Pipe &pipe : m_pipes)
        close(pipe);
    m_pipes.clear();
}

qint64 TcpRelay::lastAcknowledged() const {
    // A space must follow the a, so only an <a> that has attributes matches. Example: if the log
    // holds <a h='3'/> and later <a h='5'/>, the loop ends with h = 5.
    static const QRegularExpression ack(QStringLiteral("<a [^>]*h=['\"](\\d+)['\"]"));
    qint64 h = -1;
    for (const QRegularExpressionMatch &match : ack.globalMatch(QString::fromUtf8(m_fromClients)))
        h = match.captured(1).toLongLong();
    return h;
}
