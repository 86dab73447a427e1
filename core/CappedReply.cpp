#include "CappedReply.h"

#include "core/AppConfig.h"
#include "core/BodyInflater.h"
#include "core/Clock.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
// What Qt may hold of a reply ahead of the reader: without a limit its network thread reads on while the
// reader catches up, and an endless body costs twice its cap or more.
constexpr qint64 ReadBufferBytes = 256 * 1024;
constexpr qint64 ReadChunkBytes = 64 * 1024;
// Storage for a body of unknown length starts here and doubles, never past the cap.
constexpr qint64 FirstBodyBytes = 16 * 1024;

bool isIdentity(const QByteArray &contentEncoding) {
    const QByteArray name = contentEncoding.trimmed().toLower();
    return name.isEmpty() || name == "identity";
}
} // namespace

int CappedReply::defaultDeadlineMs() {
    return Clock::scaled(
        int(qMin<qint64>(qint64(AppConfig::current().requestDeadlineSeconds) * 1000, INT_MAX)));
}

QNetworkRequest CappedReply::prepared(QNetworkRequest request, const Limits &limits) {
    request.setTransferTimeout(limits.silenceMs);
    // Set here, the header keeps Qt from inflating the body itself, out of sight of the cap.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    return request;
}

CappedReply *CappedReply::get(QNetworkAccessManager *manager, QNetworkRequest request, const Limits &limits) {
    return new CappedReply(manager->get(prepared(std::move(request), limits)), limits);
}

CappedReply *CappedReply::post(QNetworkAccessManager *manager, QNetworkRequest request,
                               const QByteArray &body, const Limits &limits) {
    return new CappedReply(manager->post(prepared(std::move(request), limits), body), limits);
}

CappedReply *CappedReply::post(QNetworkAccessManager *manager, QNetworkRequest request,
                               QHttpMultiPart *multiPart, const Limits &limits) {
    QNetworkReply *reply = manager->post(prepared(std::move(request), limits), multiPart);
    multiPart->setParent(reply);
    return new CappedReply(reply, limits);
}

CappedReply::CappedReply(QNetworkReply *reply, const Limits &limits)
    : QObject(reply)
    , m_reply(reply)
    , m_limits(limits)
    , m_deadlineMs(limits.deadlineMs >= 0 ? limits.deadlineMs : defaultDeadlineMs())
    , m_chunk(ReadChunkBytes, Qt::Uninitialized) {
    reply->setReadBufferSize(ReadBufferBytes);
    // Qt's network thread takes the limit only from a call made once the request has started there. A GET
    // starts within QNetworkAccessManager::get(), but a request with a body starts on the next turn of the
    // event loop: set again after it, the limit holds from the reply's first byte. Without it a body sent
    // faster than the reader reads was read far past the cap.
    QMetaObject::invokeMethod(
        this, [reply] { reply->setReadBufferSize(ReadBufferBytes); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, &CappedReply::readHead);
    connect(reply, &QNetworkReply::readyRead, this, &CappedReply::read);
    // Connected before any reader's handler, so that they see the verdict.
    connect(reply, &QNetworkReply::finished, this, &CappedReply::checkWhole, Qt::SingleShotConnection);
    if (m_deadlineMs > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        m_deadline->setTimerType(Qt::PreciseTimer);
        connect(m_deadline, &QTimer::timeout, this, [this] { abortWith(Stop::PastDeadline); });
        m_deadline->start(m_deadlineMs);
        connect(reply, &QNetworkReply::uploadProgress, this, &CappedReply::onUploadProgress);
    }
}

CappedReply::~CappedReply() = default;

void CappedReply::onUploadProgress(qint64 sent, qint64 total) {
    if (total <= 0 || m_uploadDone)
        return;
    if (sent >= total) {
        m_uploadDone = true;
        m_deadline->start(m_deadlineMs);
    } else if (!m_uploadSized) {
        m_uploadSized = true;
        const qint64 floor = qMax<qint64>(1, m_limits.uploadFloorBytesPerSecond);
        const qint64 allowance = m_deadline->remainingTime() + total * 1000 / floor;
        m_deadline->start(int(qMin<qint64>(allowance, INT_MAX)));
    }
}

void CappedReply::readHead() {
    if (m_stop != Stop::None || m_wireBytes > 0)
        return;
    // A redirect's head may come before the final one: each head starts afresh.
    m_inflater.reset();
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding");
    if (!isIdentity(encoding)) {
        BodyInflater::Format format;
        if (!BodyInflater::formatOf(encoding, &format)) {
            abortWith(Stop::Undecodable);
            return;
        }
        m_inflater = std::make_unique<BodyInflater>(format);
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return;
    const qint64 announced = length.toLongLong();
    if (announced > m_limits.maxBytes)
        abortWith(Stop::TooLarge);
    else if (!m_inflater)
        reserveFor(announced);
}

void CappedReply::read() {
    while (m_stop == Stop::None && m_reply->isReadable() && m_reply->bytesAvailable() > 0) {
        const qint64 received = m_reply->read(m_chunk.data(), m_chunk.size());
        if (received <= 0)
            return;
        m_wireBytes += received;
        if (m_wireBytes > m_limits.maxBytes) {
            abortWith(Stop::TooLarge);
            return;
        }
        if (!m_inflater) {
            if (!append(m_chunk.constData(), received))
                abortWith(Stop::TooLarge);
            continue;
        }
        const auto sink = [this](const char *data, qint64 size) { return append(data, size); };
        switch (m_inflater->feed(m_chunk.constData(), received, sink)) {
        case BodyInflater::Result::Ok:
            break;
        case BodyInflater::Result::Stopped:
            abortWith(Stop::TooLarge);
            return;
        case BodyInflater::Result::Corrupt:
            abortWith(Stop::Undecodable);
            return;
        }
    }
}

void CappedReply::checkWhole() {
    if (m_deadline)
        m_deadline->stop();
    read();
    // Qt saw the framing complete (the announced length, the last chunk or the close); the compressed
    // stream inside must have ended too. No byte at all is an empty body, not a stream cut short.
    if (m_stop == Stop::None && m_reply->error() == QNetworkReply::NoError && m_inflater && m_wireBytes > 0 &&
        !m_inflater->isFinished()) {
        m_stop = Stop::CutShort;
        m_body = QByteArray();
    }
}

bool CappedReply::append(const char *data, qint64 size) {
    if (m_body.size() + size > m_limits.maxBytes)
        return false;
    reserveFor(m_body.size() + size);
    m_body.append(data, size);
    return true;
}

void CappedReply::reserveFor(qint64 size) {
    if (size <= m_body.capacity())
        return;
    const qint64 grown = qMax(size, qMax<qint64>(FirstBodyBytes, 2 * m_body.capacity()));
    m_body.reserve(qMin(grown, m_limits.maxBytes));
}

void CappedReply::abortWith(Stop stop) {
    if (m_stop != Stop::None)
        return;
    // Also when the reply has finished: its last bytes, read in its finished handlers, can pass the cap.
    m_stop = stop;
    m_body = QByteArray();
    if (m_deadline)
        m_deadline->stop();
    if (!m_reply->isFinished())
        m_reply->abort();
}

QByteArray CappedReply::takeBody() {
    read();
    if (m_stop != Stop::None)
        return {};
    return std::exchange(m_body, QByteArray());
}
