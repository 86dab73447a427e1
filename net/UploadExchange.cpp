/*
 * Sends a POST by hand over its own TCP or TLS socket: the request head, the bytes before the
 * file, the file in chunks, then the bytes after it. While the body is still being written, it
 * reads the answer through a ResponseReader. start arms the silence timer and the deadline and
 * queues connectToServer. connected or encrypted starts writeMore, each bytesWritten refills the
 * socket, and readyRead feeds the reader, whose outcome settle turns into a result. end is the
 * single exit: it records the result, stops both timers, detaches and aborts the socket, and emits
 * finished once; every handler checks m_finished first.
 */
#include "UploadExchange.h"

#include "core/TransferDeadline.h"

#include <QIODevice>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {
// What is handed to the socket ahead of the system taking it, and read of the file at a time.
constexpr qint64 WriteAheadBytes = 64 * 1024;
// What the socket reads from the system ahead of the answer's reader.
constexpr qint64 SocketReadBufferBytes = 64 * 1024;

// Socket errors without a counterpart here become UnknownNetworkError.
QNetworkReply::NetworkError networkErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}
} // namespace

UploadExchange::UploadExchange(const QUrl &url, Body body, const CappedReply::Limits &limits, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_body(std::move(body))
    , m_limits(limits)
    , m_silence(new QTimer(this))
    , m_deadline(new TransferDeadline(limits.effectiveDeadlineMs(), limits.uploadFloorBytesPerSecond, this))
    , m_answer(limits.maxBytes) {
    // The file size is read once, here. Content-Length uses it, so bytes added to the file later
    // are not sent, and a file that shrinks ends the exchange in nextPiece.
    m_fileBytes = m_body.file ? m_body.file->size() : 0;
    // For example, 200 bytes before, a 1,000,000-byte file and 40 bytes after give 1,000,240, the
    // Content-Length.
    m_totalBytes = m_body.before.size() + m_fileBytes + m_body.after.size();
    m_silence->setSingleShot(true);
    // Single-shot, restarted by each write and read; if it runs out, the exchange ends with
    // TimeoutError.
    connect(m_silence, &QTimer::timeout, this,
            [this] { end(QNetworkReply::TimeoutError, QStringLiteral("the connection went silent")); });
    connect(m_deadline, &TransferDeadline::passed, this, [this] {
        end(QNetworkReply::OperationCanceledError, QStringLiteral("past the deadline"),
            CappedReply::Stop::PastDeadline);
    });
}

// Detached so that signals the socket emits while it is destroyed as a child reach no handler of
// this object.
UploadExchange::~UploadExchange() {
    if (m_socket)
        m_socket->disconnect(this);
}

void UploadExchange::start() {
    m_silence->start(m_limits.silenceMs);
    m_deadline->allowUpload(m_totalBytes);
    // Queued so that nothing, not even a bad scheme, ends the exchange inside start; a caller can
    // connect finished afterwards.
    QMetaObject::invokeMethod(this, &UploadExchange::connectToServer, Qt::QueuedConnection);
}

void UploadExchange::abort() {
    end(QNetworkReply::OperationCanceledError, QStringLiteral("cancelled"));
}

int UploadExchange::statusCode() const {
    return m_answer.hasHead() ? m_answer.status() : 0;
}

QByteArray UploadExchange::takeBody() {
    // Any error or stop gives an empty body, even when part of the answer was read.
    if (m_error != QNetworkReply::NoError || m_stop != CappedReply::Stop::None)
        return {};
    return m_answer.body().take();
}

void UploadExchange::connectToServer() {
    if (m_finished)
        return;
    const QString scheme = m_url.scheme().toLower();
    // A bad scheme still ends through end, so finished is emitted on the queued call.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        end(QNetworkReply::ProtocolUnknownError, QStringLiteral("not an http or https address"));
        return;
    }
    const bool tls = scheme == QLatin1String("https");
    if (tls) {
        auto *socket = new QSslSocket(this);
        // Over TLS, writing waits for the handshake to finish rather than for the TCP connection.
        connect(socket, &QSslSocket::encrypted, this, &UploadExchange::writeMore);
        m_socket = socket;
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &UploadExchange::writeMore);
    }
    m_socket->setReadBufferSize(SocketReadBufferBytes);
    connect(m_socket, &QAbstractSocket::bytesWritten, this, &UploadExchange::onBytesWritten);
    connect(m_socket, &QAbstractSocket::readyRead, this, &UploadExchange::readAnswer);
    connect(m_socket, &QAbstractSocket::disconnected, this, &UploadExchange::onClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &UploadExchange::onSocketError);
    // Without an explicit port, 443 is used for https and 80 for http.
    const quint16 port = quint16(m_url.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(m_url.host(), port);
    else
        m_socket->connectToHost(m_url.host(), port);
}

QByteArray UploadExchange::requestHead() const {
    // An empty path becomes "/"; the query is appended in encoded form.
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = "POST " + target + " HTTP/1.1\r\n";
    // User info is removed, so credentials in the URL never appear in the Host line.
    head += "Host: " + m_url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1() + "\r\n";
    head += "Content-Type: " + m_body.contentType + "\r\n";
    // Counts only the body; the head's own length is kept separately in m_headBytes.
    head += "Content-Length: " + QByteArray::number(m_totalBytes) + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    // Asked for here, the encodings are inflated within the cap.
    head += "Accept-Encoding: gzip, deflate\r\n";
    head += "User-Agent: Mozilla/5.0\r\n";
    head += "Connection: close\r\n";
    // m_cookies is a QPointer, so a jar deleted after setCookieJar reads as null here.
    if (m_cookies) {
        QByteArrayList pairs;
        for (const QNetworkCookie &cookie : m_cookies->cookiesForUrl(m_url))
            pairs << cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        if (!pairs.isEmpty())
            head += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    return head + "\r\n";
}

// Keeps at most about WriteAheadBytes queued in the socket, and each bytesWritten calls this
// again. The file is therefore read only as fast as the socket drains: with 70 KiB pending the
// loop does not run and only checkHandedOver is tried.
void UploadExchange::writeMore() {
    // Once the server's answer is under way, the rest of the body does not go.
    while (!m_finished && !m_answer.hasHead() && m_stage != Stage::Queued &&
           m_socket->bytesToWrite() < WriteAheadBytes) {
        QByteArray piece;
        // False means either that the file ran short, in which case end has already run, or that
        // every stage is queued.
        if (!nextPiece(&piece))
            return;
        // The File-to-Tail step and empty before or after parts yield empty pieces, which are
        // skipped.
        if (!piece.isEmpty())
            m_socket->write(piece);
    }
    checkHandedOver();
}

bool UploadExchange::nextPiece(QByteArray *piece) {
    switch (m_stage) {
    case Stage::Head: {
        const QByteArray head = requestHead();
        // The head's length is kept so that progress counts only body bytes.
        m_headBytes = head.size();
        *piece = head + m_body.before;
        m_stage = Stage::File;
        return true;
    }
    case Stage::File: {
        if (m_fileRead == m_fileBytes) {
            m_stage = Stage::Tail;
            return true;
        }
        // A chunk is 64 KiB or what remains of the file. A 1,000,000-byte file goes out as 15
        // chunks of 65,536 bytes, then one of 16,960.
        QByteArray chunk(qMin(WriteAheadBytes, m_fileBytes - m_fileRead), Qt::Uninitialized);
        const qint64 read = m_body.file->read(chunk.data(), chunk.size());
        // A read that returns nothing before the file's recorded size is reached ends the
        // exchange.
        if (read <= 0) {
            end(QNetworkReply::UnknownNetworkError,
                QStringLiteral("the file to upload ended before its size"));
            return false;
        }
        chunk.resize(read);
        m_fileRead += read;
        *piece = std::move(chunk);
        return true;
    }
    case Stage::Tail:
        *piece = m_body.after;
        // Queued means every byte of the request has been handed to the socket.
        m_stage = Stage::Queued;
        return true;
    case Stage::Queued:
        break;
    }
    return false;
}

qint64 UploadExchange::unwritten() const {
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    // Over TLS, plaintext not yet encrypted and encrypted bytes not yet handed to the system both
    // count as unwritten.
    return m_socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

void UploadExchange::onBytesWritten(qint64 bytes) {
    if (m_finished)
        return;
    m_written += bytes;
    // Once the body is handed over, writes no longer restart the silence timer.
    if (!m_handedOver)
        m_silence->start(m_limits.silenceMs);
    // Head bytes are subtracted and the result is clamped to the body. With a 300-byte head and
    // 1,300 bytes written, sent is 1,000; while only part of the head has gone, it stays 0. Only
    // changes are emitted.
    const qint64 sent = qBound<qint64>(0, m_written - m_headBytes, m_totalBytes);
    if (sent != m_reportedSent) {
        m_reportedSent = sent;
        emit uploadProgress(sent, m_totalBytes);
    }
    writeMore();
}

void UploadExchange::checkHandedOver() {
    // Handover needs every stage queued, empty socket buffers and no byte of the answer yet.
    if (m_finished || m_handedOver || m_stage != Stage::Queued || unwritten() > 0 || m_answer.hasStarted())
        return;
    // The system holds what is left of the body and sends it at the pace of the link and the server, unseen
    // here: silence means nothing until the answer's first byte, and the deadline bounds the wait.
    m_handedOver = true;
    m_silence->stop();
    m_deadline->uploadOut();
}

void UploadExchange::readAnswer() {
    // One buffer is reused for every read; the loop drains what is available unless the exchange
    // ends.
    QByteArray chunk(SocketReadBufferBytes, Qt::Uninitialized);
    while (!m_finished && m_socket->bytesAvailable() > 0) {
        const qint64 read = m_socket->read(chunk.data(), chunk.size());
        if (read <= 0)
            return;
        // Every byte of the answer restarts the silence timer, handover or not.
        m_silence->start(m_limits.silenceMs);
        m_answer.feed(chunk.constData(), read);
        settle();
    }
}

void UploadExchange::onClosed() {
    if (m_finished)
        return;
    // Remaining bytes are drained before the reader is told of the close, so an answer delimited
    // by the close can still complete.
    readAnswer();
    m_answer.closed();
    settle();
}

void UploadExchange::onSocketError() {
    if (m_finished)
        return;
    // What came before the error is the answer's; a close may be what ends it.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    // For other errors, what already arrived may complete the answer; only if it does not is the
    // socket's error reported.
    readAnswer();
    if (!m_finished)
        end(networkErrorOf(m_socket->error()), m_socket->errorString());
}

void UploadExchange::settle() {
    // Called after every feed and at close; Pending leaves the exchange open.
    switch (m_answer.outcome()) {
    case ResponseReader::Outcome::Pending:
        return;
    case ResponseReader::Outcome::Complete:
        // Cookies are stored only from an answer read whole.
        keepCookies();
        end(QNetworkReply::NoError, QString());
        return;
    case ResponseReader::Outcome::Malformed:
        end(QNetworkReply::ProtocolFailure, QStringLiteral("the answer is not HTTP/1.1"));
        return;
    case ResponseReader::Outcome::ClosedEarly:
        end(QNetworkReply::RemoteHostClosedError, QStringLiteral("the server closed the connection early"));
        return;
    case ResponseReader::Outcome::BodyFault:
        // The stop reason comes from the reader's body fault through CappedReply::stopFor.
        end(QNetworkReply::OperationCanceledError, QStringLiteral("the answer's body was refused"),
            CappedReply::stopFor(m_answer.body().fault()));
        return;
    }
}

void UploadExchange::keepCookies() {
    if (!m_cookies)
        return;
    QList<QNetworkCookie> cookies;
    // Each Set-Cookie value may hold several cookies, and all of them are kept.
    for (const QByteArray &value : m_answer.values("set-cookie"))
        cookies += QNetworkCookie::parseCookies(value);
    if (!cookies.isEmpty())
        m_cookies->setCookiesFromUrl(cookies, m_url);
}

void UploadExchange::end(QNetworkReply::NetworkError error, const QString &text, CappedReply::Stop stop) {
    // Only the first call records a result; later ones, such as abort after completion, do
    // nothing.
    if (m_finished)
        return;
    m_finished = true;
    m_error = error;
    m_errorString = text;
    m_stop = stop;
    m_silence->stop();
    m_deadline->stop();
    if (m_socket) {
        // Detached before abort, so the disconnected and error signals that abort can raise do not
        // re-enter onClosed or onSocketError.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // The socket is not deleted here; it remains a child of this object.
    emit finished();
}
