/*
 * Runs a loopback TCP server that gathers each request and passes it to a script that writes
 * whatever reply it likes. For each connection, accept picks one of three reading modes set before
 * listen: read at once, read at a paced rate on a timer, or stop at the end of the head. take and
 * answerOnHead share a buffer for each connection and update the request and byte counters. The
 * scripts' timers are children of the socket, so they stop when it is deleted after disconnecting.
 */
#include "HostileHttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <zlib.h>

HostileHttpServer::HostileHttpServer(Script script, QObject *parent)
    : QObject(parent)
    , m_script(std::move(script))
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HostileHttpServer::accept);
}

HostileHttpServer::~HostileHttpServer() = default;

bool HostileHttpServer::listen() {
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    // Example: at 100000 bytes a second a tick takes 1000 bytes, and four ticks are 4000, raised
    // to the 16 KiB floor. At 10 MB a second the window is 400000 bytes, and with the default rate
    // it is the floor.
    if (m_readRate >= 0 || m_answerBeforeTheBody) {
        // A receive window of a few reads, inherited by each connection, so that the pace shows at the
        // client soon.
        const int windowBytes = int(qBound<qint64>(16 * 1024, 4 * bytesPerTick(), 4 * 1024 * 1024LL));
        ::setsockopt(int(m_server->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &windowBytes,
                     sizeof windowBytes);
    }
    return true;
}

QString HostileHttpServer::hostWithPort() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

void HostileHttpServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_answerBeforeTheBody) {
            // The head arrives in the first few kilobytes; what is not read stays with the client.
            socket->setReadBufferSize(16 * 1024);
            // A shared flag, so in this mode the script runs once per connection, not once per
            // request.
            auto answered = std::make_shared<bool>(false);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
                // Once answered, nothing more is read.
                if (!*answered)
                    *answered = answerOnHead(socket, buffer.get(), socket->readAll());
            });
            continue;
        }
        if (m_readRate < 0) {
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, buffer] { take(socket, buffer.get(), socket->readAll()); });
            continue;
        }
        // Qt reads no more from the kernel than its buffer holds: what is not read stays on the client.
        const qint64 perTick = bytesPerTick();
        socket->setReadBufferSize(perTick);
        // Rate 0 attaches no reader at all, so apart from the one byte Qt may buffer, nothing is
        // taken off the connection.
        if (m_readRate == 0)
            continue;
        // Parented to the socket, so the paced reads end when the socket is deleted; each tick
        // takes at most perTick bytes.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, this,
                [this, socket, buffer, perTick] { take(socket, buffer.get(), socket->read(perTick)); });
        timer->start(ReadTickMs);
    }
}

// Example: 500 bytes a second over 10 ms ticks is 5 bytes a tick. 50 bytes a second rounds to 0
// and is raised to 1, so every rate below 100 reads 1 byte a tick.
qint64 HostileHttpServer::bytesPerTick() const {
    return qMax<qint64>(1, m_readRate * ReadTickMs / 1000);
}

// Returns true once the head is complete. The script gets only the head through its blank line,
// and body bytes from the same read stay in the buffer unused.
bool HostileHttpServer::answerOnHead(QTcpSocket *socket, QByteArray *buffer, const QByteArray &bytes) {
    m_bytesReceived += bytes.size();
    *buffer += bytes;
    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    ++m_requests;
    m_script(socket, buffer->left(headEnd + 4));
    return true;
}

// Gathers bytes until a head and its announced body are in, then cuts exactly that request off the
// buffer and leaves any later bytes for the next one.
void HostileHttpServer::take(QTcpSocket *socket, QByteArray *buffer, const QByteArray &bytes) {
    m_bytesReceived += bytes.size();
    *buffer += bytes;
    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    qsizetype length = 0;
    // Names match case-insensitively. mid(15) skips the 15 characters of "content-length:", and
    // trimmed drops the space and the carriage return left by splitting on '\n'. Without the
    // header the length is 0.
    for (const QByteArray &line : buffer->left(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // Example: with the blank line at index 96 and Content-Length 10, the request is complete once
    // 96 + 4 + 10 = 110 bytes are buffered.
    if (buffer->size() < headEnd + 4 + length)
        return;
    const QByteArray request = buffer->left(headEnd + 4 + length);
    buffer->remove(0, headEnd + 4 + length);
    ++m_requests;
    m_script(socket, request);
}

HostileHttpServer::Script HostileHttpServer::truncated(const QByteArray &body, int announced, bool reset) {
    return [body, announced, reset](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(announced) + "\r\n\r\n" + body);
        // Flushing hands the bytes to the kernel before abort, which would otherwise discard what
        // is still pending.
        socket->flush();
        if (reset) {
            // SO_LINGER 0 turns the close into a reset.
            const linger option{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
            socket->abort();
        } else {
            // disconnectFromHost writes what is pending and then closes normally, so the client
            // sees a body shorter than announced end with a FIN.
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
        // Ticks every millisecond, but the bytesToWrite check keeps at most four framed chunks of
        // 64 KiB waiting.
        timer->start(1);
    };
}

HostileHttpServer::Script HostileHttpServer::chunkFlood() {
    return [](QTcpSocket *socket, const QByteArray &) {
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk(64 * 1024, ' ');
        const QByteArray framed = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guarded(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [guarded, framed] {
            // Up to 4 MiB on every turn of the event loop, never more than a mebibyte waiting: the kernel
            // always has more to send.
            for (int i = 0; i < 64 && guarded && guarded->state() == QAbstractSocket::ConnectedState &&
                            guarded->bytesToWrite() < 1024 * 1024;
                 ++i) {
                guarded->write(framed);
                guarded->flush();
            }
        });
        // A zero interval fires on every pass of the event loop. Each pass writes up to 64 chunks
        // of 64 KiB, and flush moves each one toward the kernel before the next.
        timer->start(0);
    };
}

HostileHttpServer::Script HostileHttpServer::complete(const QByteArray &headLines, const QByteArray &body) {
    return [headLines, body](QTcpSocket *socket, const QByteArray &) {
        // Content-Length always matches the body, while headLines goes in unchanged, so each of
        // its lines must already end in CRLF.
        socket->write("HTTP/1.1 200 OK\r\n" + headLines +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
}

HostileHttpServer::Script HostileHttpServer::chunked(const QByteArray &headLines, const QByteArray &body) {
    return [headLines, body](QTcpSocket *socket, const QByteArray &) {
        QByteArray reply = "HTTP/1.1 200 OK\r\n" + headLines + "Transfer-Encoding: chunked\r\n\r\n";
        // Example: a 40 KiB body goes out as chunks whose size lines read 4000, 4000 and 2000
        // (16384, 16384 and 8192 bytes), then the zero chunk. An empty body sends only the zero
        // chunk.
        for (qsizetype at = 0; at < body.size(); at += 16 * 1024) {
            const QByteArray piece = body.mid(at, 16 * 1024);
            reply += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        socket->write(reply + "0\r\n\r\n");
    };
}

HostileHttpServer::Script HostileHttpServer::closeDelimited(const QByteArray &headLines,
                                                            const QByteArray &body) {
    return [headLines, body](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\n" + headLines + "Connection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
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
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("1\r\n \r\n");
        });
        timer->start(intervalMs);
    };
}

HostileHttpServer::Script HostileHttpServer::endlessGzip() {
    return [](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n");
        // Shared by the timer lambda's copies, so deflateEnd runs only when the last copy is
        // destroyed along with the connection.
        auto stream = std::shared_ptr<z_stream>(new z_stream{}, [](z_stream *z) {
            deflateEnd(z);
            delete z;
        });
        // 16 + MAX_WBITS asks zlib for a gzip wrapper instead of a zlib one, which
        // Content-Encoding gzip expects.
        deflateInit2(stream.get(), Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guarded(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [guarded, stream] {
            // Skips the tick while more than 256 KiB are waiting to be written, so the server's
            // own memory stays bounded.
            if (!guarded || guarded->state() != QAbstractSocket::ConnectedState ||
                guarded->bytesToWrite() > 256 * 1024)
                return;
            static const QByteArray zeros(1024 * 1024, '\0');
            QByteArray packed(64 * 1024, Qt::Uninitialized);
            stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            stream->avail_in = uInt(zeros.size());
            stream->next_out = reinterpret_cast<Bytef *>(packed.data());
            stream->avail_out = uInt(packed.size());
            // Z_SYNC_FLUSH ends each piece on a byte boundary, so the client can inflate each
            // chunk as it arrives although the stream never finishes. packed is then cut to what
            // deflate wrote.
            deflate(stream.get(), Z_SYNC_FLUSH);
            packed.resize(packed.size() - stream->avail_out);
            guarded->write(QByteArray::number(packed.size(), 16) + "\r\n" + packed + "\r\n");
        });
        timer->start(1);
    };
}

HostileHttpServer::Script HostileHttpServer::headerFlood() {
    return [](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\n");
        // Each line is 9 + 1000 + 2 = 1011 bytes, so each write adds 64704 bytes, and no blank
        // line ever ends the head.
        const QByteArray line = "X-Flood: " + QByteArray(1000, 'f') + "\r\n";
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guarded(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [guarded, line] {
            if (guarded && guarded->state() == QAbstractSocket::ConnectedState &&
                guarded->bytesToWrite() < 256 * 1024)
                guarded->write(line.repeated(64));
        });
        timer->start(1);
    };
}

QByteArray HostileHttpServer::gzip(const QByteArray &data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest possible output for this input, so a single Z_FINISH call
    // finishes the stream and total_out is its exact length.
    QByteArray packed(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return packed;
}
