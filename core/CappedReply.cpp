#include "CappedReply.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
// What Qt may hold of a reply ahead of the reader: without a limit its network thread reads on while the
// reader catches up, and an endless body costs twice its cap or more.
constexpr qint64 ReadBufferBytes = 256 * 1024;
constexpr qint64 ReadChunkBytes = 64 * 1024;
} // namespace

int CappedReply::defaultDeadlineMs() {
    return Clock::scaled(
        int(qMin<qint64>(qint64(AppConfig::current().requestDeadlineSeconds) * 1000, INT_MAX)));
}

int CappedReply::Limits::effectiveDeadlineMs() const {
    return deadlineMs >= 0 ? deadlineMs : defaultDeadlineMs();
}

CappedReply::Stop CappedReply::stopFor(ReplyBody::Fault fault) {
    switch (fault) {
    case ReplyBody::Fault::None:
        break;
    case ReplyBody::Fault::TooLarge:
        return Stop::TooLarge;
    case ReplyBody::Fault::Undecodable:
        return Stop::Undecodable;
    case ReplyBody::Fault::CutShort:
        return Stop::CutShort;
    }
    return Stop::None;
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

CappedReply::CappedReply(QNetworkReply *reply, const Limits &limits)
    : QObject(reply)
    , m_reply(reply)
    , m_body(limits.maxBytes)
    , m_deadline(new TransferDeadline(limits.effectiveDeadlineMs(), limits.uploadFloorBytesPerSecond, this))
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
    connect(m_deadline, &TransferDeadline::passed, this, [this] { abortWith(Stop::PastDeadline); });
    connect(reply, &QNetworkReply::uploadProgress, this, &CappedReply::onUploadProgress);
}

CappedReply::~CappedReply() = default;

void CappedReply::onUploadProgress(qint64 sent, qint64 total) {
    if (total <= 0)
        return;
    if (sent >= total)
        m_deadline->uploadOut();
    else
        m_deadline->allowUpload(total);
}

void CappedReply::readHead() {
    // A redirect's head may come before the final one: each head starts afresh.
    if (m_stop != Stop::None || m_body.wireBytes() > 0)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    take(m_body.begin(m_reply->rawHeader("Content-Encoding"), length.isValid() ? length.toLongLong() : -1));
}

void CappedReply::read() {
    while (m_stop == Stop::None && m_reply->isReadable() && m_reply->bytesAvailable() > 0) {
        const qint64 received = m_reply->read(m_chunk.data(), m_chunk.size());
        if (received <= 0)
            return;
        take(m_body.append(m_chunk.constData(), received));
    }
}

void CappedReply::checkWhole() {
    m_deadline->stop();
    read();
    // Qt saw the framing complete (the announced length, the last chunk or the close); the compressed
    // stream inside must have ended too.
    if (m_stop == Stop::None && m_reply->error() == QNetworkReply::NoError)
        take(m_body.end());
}

void CappedReply::take(ReplyBody::Fault fault) {
    if (fault != ReplyBody::Fault::None)
        abortWith(stopFor(fault));
}

void CappedReply::abortWith(Stop stop) {
    if (m_stop != Stop::None)
        return;
    // Also when the reply has finished: its last bytes, read in its finished handlers, can pass the cap.
    m_stop = stop;
    m_deadline->stop();
    if (!m_reply->isFinished())
        m_reply->abort();
}

QByteArray CappedReply::takeBody() {
    read();
    if (m_stop != Stop::None)
        return {};
    return m_body.take();
}
