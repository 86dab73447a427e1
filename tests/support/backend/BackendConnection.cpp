/*
 * Serves one socket of the fake back end. Bytes are buffered and parsed into HTTP/1.1 requests one
 * at a time, each handed to FakeBackend::handle. Its reply is written at once, after a delay or a
 * byte at a time. m_waiting keeps one request in flight; replySent clears it and resumes parsing.
 * The object is a child of the socket, which is deleted after it disconnects.
 */
#include "BackendConnection.h"

#include "tests/support/backend/FakeBackend.h"

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The phrase for the status line; any status not listed gets the word Status.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

BackendConnection::BackendConnection(QTcpSocket *socket, FakeBackend *backend)
    : QObject(socket)
    , m_socket(socket)
    , m_backend(backend) {
    connect(socket, &QTcpSocket::readyRead, this, &BackendConnection::readRequests);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void BackendConnection::readRequests() {
    m_buffer += m_socket->readAll();
    // While a reply is pending, later requests stay in the buffer.
    while (!m_waiting) {
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // A request line without a target drops the connection.
        if (requestLine.size() < 2) {
            m_socket->abort();
            return;
        }

        RecordedRequest request;
        request.method = requestLine.at(0);
        const QByteArray target = requestLine.at(1);
        const qsizetype question = target.indexOf('?');
        // The path is percent-decoded; the query is kept as sent.
        request.path =
            QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
        if (question >= 0)
            request.query = QString::fromUtf8(target.mid(question + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            // Names are lowercased, so the content-length lookup matches any spelling; lines
            // without a colon are skipped.
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
        }
        // No content-length gives 0, an empty body.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // The blank line ends at headerEnd + 4: a header end of 100 and a length of 20 need 124
        // bytes buffered.
        if (m_buffer.size() < headerEnd + 4 + length)
            return; // body not complete yet
        request.body = m_buffer.mid(headerEnd + 4, length);
        m_buffer.remove(0, headerEnd + 4 + length);
        request.received = QDateTime::currentDateTime();

        m_waiting = true;
        const BackendReply reply = m_backend->handle(request);
        // m_waiting stays true, so nothing more is parsed on this socket.
        if (!reply.answer)
            return; // keeps the connection silent for good
        if (reply.delayMs > 0) {
            // The reply is copied into the timer, which is dropped if the connection goes first.
            QTimer::singleShot(reply.delayMs, this, [this, reply] { send(reply); });
            return;
        }
        send(reply);
    }
}

void BackendConnection::send(const BackendReply &reply) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &header : reply.extraHeaders)
        head += header.first + ": " + header.second + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    if (reply.trickleMs > 0 && !reply.body.isEmpty()) {
        m_socket->write(head);
        trickle(reply.body, reply.trickleMs);
        return;
    }
    m_socket->write(head + reply.body);
    replySent();
}

// Writes one byte per interval, each step a new timer holding the rest: a 3-byte body at 10 ms
// ends about 30 ms after the head.
void BackendConnection::trickle(const QByteArray &rest, int intervalMs) {
    QTimer::singleShot(intervalMs, this, [this, rest, intervalMs] {
        m_socket->write(rest.left(1));
        if (rest.size() > 1)
            trickle(rest.mid(1), intervalMs);
        else
            replySent();
    });
}

void BackendConnection::replySent() {
    m_waiting = false;
    // Queued, because bytes already read bring no new readyRead; pipelined requests would
    // otherwise wait for the next packet.
    if (!m_buffer.isEmpty())
        QMetaObject::invokeMethod(this, &BackendConnection::readRequests, Qt::QueuedConnection);
}
