#include "HostileHttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

HostileHttpServer::HostileHttpServer(Script script, QObject *parent)
    : QObject(parent)
    , m_script(std::move(script))
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HostileHttpServer::accept);
}

HostileHttpServer::~HostileHttpServer() = default;

bool HostileHttpServer::listen() {
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString HostileHttpServer::hostWithPort() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

void HostileHttpServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer->left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < headEnd + 4 + length)
                return;
            const QByteArray request = buffer->left(headEnd + 4 + length);
            buffer->remove(0, headEnd + 4 + length);
            ++m_requests;
            m_script(socket, request);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

HostileHttpServer::Script HostileHttpServer::truncated(const QByteArray &body, int announced, bool reset) {
    return [body, announced, reset](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(announced) + "\r\n\r\n" + body);
        socket->flush();
        if (reset) {
            // SO_LINGER 0 turns the close into a reset.
            const linger option{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
            socket->abort();
        } else {
            socket->disconnectFromHost();
        }
    };
}

HostileHttpServer::Script HostileHttpServer::endlessChunks() {
    return [](QTcpSocket *socket, const QByteArray &) {
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk(64 * 1024, ' ');
        const QByteArray framed = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guarded(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [guarded, framed] {
            // Never more than a few chunks in flight, so the server itself stays small.
            if (guarded && guarded->state() == QAbstractSocket::ConnectedState &&
                guarded->bytesToWrite() < 4 * framed.size())
                guarded->write(framed);
        });
        timer->start(1);
    };
}

HostileHttpServer::Script HostileHttpServer::complete(const QByteArray &headLines, const QByteArray &body) {
    return [headLines, body](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\n" + headLines +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
}

HostileHttpServer::Script HostileHttpServer::announced(qint64 announced, const QByteArray &start,
                                                       const QByteArray &contentType) {
    return [announced, start, contentType](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n" + start);
    };
}

HostileHttpServer::Script HostileHttpServer::dripping(int intervalMs) {
    return [intervalMs](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n");
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(" ");
        });
        timer->start(intervalMs);
    };
}
