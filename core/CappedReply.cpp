#include "CappedReply.h"

#include <QNetworkReply>

CappedReply::CappedReply(QNetworkReply *reply, qint64 maxBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes) {
    connect(reply, &QNetworkReply::metaDataChanged, this, &CappedReply::checkAnnouncedLength);
    connect(reply, &QNetworkReply::readyRead, this, &CappedReply::read);
}

void CappedReply::checkAnnouncedLength() {
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_maxBytes)
        abortTooLarge();
}

void CappedReply::read() {
    if (m_tooLarge || !m_reply->isReadable())
        return;
    m_body += m_reply->read(m_maxBytes - m_body.size() + 1);
    if (m_body.size() > m_maxBytes)
        abortTooLarge();
}

void CappedReply::abortTooLarge() {
    if (m_tooLarge || m_reply->isFinished())
        return;
    m_tooLarge = true;
    m_body = QByteArray();
    m_reply->abort();
}

QByteArray CappedReply::takeBody() {
    read();
    return std::exchange(m_body, QByteArray());
}
