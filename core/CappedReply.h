#pragma once

#include "core/ReplyBody.h"
#include "core/TransferDeadline.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

// Sends a request and takes the body of its reply as it arrives, within limits that fit what the reply is
// for (a back-end reply, a page, an image): a cap on the body, a time-out of silence and an overall
// deadline. Every reader of the client that goes through Qt's HTTP stack goes through it.
//
// The body is taken within its cap by ReplyBody (counted on the wire and inflated, whole only when its
// compressed stream ended); a head that announces a longer body (Content-Length) is aborted as soon as it
// arrives, and Qt holds only a small read buffer ahead of the reader.
//
// The deadline (TransferDeadline) runs from the start of the request, with an allowance for sending its
// body. A stalled transfer ends at the time-out of silence. Qt reads the reply's head on its own and does not
// show its bytes: a head that never ends is stopped by the time-out of silence (head bytes do not restart
// it) and the deadline.
class CappedReply : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultSilenceMs = 20000;
    // Far below any mobile uplink in use: 4 MB at this rate take about 8 minutes.
    static constexpr qint64 UploadFloorBytesPerSecond = 8 * 1024;

    struct Limits {
        qint64 maxBytes = 0;
        // How long the transfer may go without a byte sent or received.
        int silenceMs = DefaultSilenceMs;
        // 0 sets none; negative takes defaultDeadlineMs().
        int deadlineMs = -1;
        qint64 uploadFloorBytesPerSecond = UploadFloorBytesPerSecond;

        int effectiveDeadlineMs() const;
    };

    // The deadline of every reader: the configuration's [backend] deadlineSeconds, scaled by Clock::scaled.
    static int defaultDeadlineMs();

    static CappedReply *get(QNetworkAccessManager *manager, QNetworkRequest request, const Limits &limits);
    static CappedReply *post(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &body,
                             const Limits &limits);

    ~CappedReply() override;

    // The reply owns this object; only this object reads it.
    QNetworkReply *reply() const { return m_reply; }
    qint64 maxBytes() const { return m_body.maxBytes(); }

    // Why this object aborted or refused the reply, set before the reply's finished handlers run. A
    // compressed body that Qt took as complete but whose stream had not ended (cut short, a gzip trailer
    // missing) is refused as CutShort.
    enum class Stop { None, TooLarge, PastDeadline, Undecodable, CutShort };
    Q_ENUM(Stop)
    Stop stop() const { return m_stop; }
    bool isTooLarge() const { return m_stop == Stop::TooLarge; }
    bool isPastDeadline() const { return m_stop == Stop::PastDeadline; }
    bool isUndecodable() const { return m_stop == Stop::Undecodable; }
    bool isCutShort() const { return m_stop == Stop::CutShort; }
    static Stop stopFor(ReplyBody::Fault fault);

    // The body received so far (inflated) and what is still unread; empty once the reply was aborted here.
    QByteArray takeBody();

private:
    CappedReply(QNetworkReply *reply, const Limits &limits);
    static QNetworkRequest prepared(QNetworkRequest request, const Limits &limits);

    void readHead();
    void read();
    void checkWhole();
    void take(ReplyBody::Fault fault);
    void onUploadProgress(qint64 sent, qint64 total);
    void abortWith(Stop stop);

    QNetworkReply *m_reply;
    ReplyBody m_body;
    TransferDeadline *m_deadline;
    QByteArray m_chunk;
    Stop m_stop = Stop::None;
};
