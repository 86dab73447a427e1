#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// Takes the body of a network reply as it arrives, up to a cap that fits what the reply is for (a back-end
// reply, a page, an image). A reply whose head announces a longer body (Content-Length) is aborted as soon
// as the head arrives; one that brings more than the cap (an endless body, a small body that unpacks to a
// huge one) as soon as it passes it. The body is counted after decompression, so the cap also bounds what
// is held in memory.
class CappedReply : public QObject {
    Q_OBJECT
public:
    // From now on only this object reads the reply; it goes with the reply.
    CappedReply(QNetworkReply *reply, qint64 maxBytes);

    qint64 maxBytes() const { return m_maxBytes; }
    // The reply was aborted because of its size (set before the abort, so the reply's finished handlers see
    // it).
    bool isTooLarge() const { return m_tooLarge; }

    // The body received so far and what is still unread; empty when the reply was too large.
    QByteArray takeBody();

private:
    void checkAnnouncedLength();
    void read();
    void abortTooLarge();

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    bool m_tooLarge = false;
};
