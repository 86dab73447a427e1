#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>

#include <memory>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class BodyInflater;

// Sends a request and takes the body of its reply as it arrives, within limits that fit what the reply is
// for (a back-end reply, a page, an image): a cap on the body, a time-out of silence and an overall
// deadline. Every HTTP reader of the client goes through it.
//
// The cap is counted on the wire and after inflation, whichever passes it first: the reader asks for gzip
// or deflate itself and inflates here, so no byte is inflated that is not counted. A head that announces a
// longer body (Content-Length) is aborted as soon as it arrives. The body is read into storage that never
// grows past the cap, and Qt holds only a small read buffer ahead of it. A compressed body is whole only when
// its stream has ended.
//
// The deadline runs from the start of the request; a request with a body has it counted from the moment
// its last byte is out, and until then it may take as long as sending the body at UploadFloorBytesPerSecond
// would, so an upload that keeps moving on a slow link is never cut and one that crawls still ends. A
// stalled transfer ends at the time-out of silence. Qt reads the reply's head on its own and does not show
// its bytes: a head that never ends is stopped by the time-out of silence (head bytes do not restart it)
// and the deadline.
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
    };

    // The deadline of every reader: the configuration's [backend] deadlineSeconds, scaled by Clock::scaled.
    static int defaultDeadlineMs();

    static CappedReply *get(QNetworkAccessManager *manager, QNetworkRequest request, const Limits &limits);
    static CappedReply *post(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &body,
                             const Limits &limits);
    // The multipart goes with the reply.
    static CappedReply *post(QNetworkAccessManager *manager, QNetworkRequest request,
                             QHttpMultiPart *multiPart, const Limits &limits);

    ~CappedReply() override;

    // The reply owns this object; only this object reads it.
    QNetworkReply *reply() const { return m_reply; }
    qint64 maxBytes() const { return m_limits.maxBytes; }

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

    // The body received so far (inflated) and what is still unread; empty once the reply was aborted here.
    QByteArray takeBody();

private:
    CappedReply(QNetworkReply *reply, const Limits &limits);
    static QNetworkRequest prepared(QNetworkRequest request, const Limits &limits);

    void readHead();
    void read();
    void checkWhole();
    bool append(const char *data, qint64 size);
    void reserveFor(qint64 size);
    void onUploadProgress(qint64 sent, qint64 total);
    void abortWith(Stop stop);

    QNetworkReply *m_reply;
    Limits m_limits;
    int m_deadlineMs = 0;
    QTimer *m_deadline = nullptr;
    bool m_uploadSized = false;
    bool m_uploadDone = false;
    std::unique_ptr<BodyInflater> m_inflater;
    qint64 m_wireBytes = 0;
    QByteArray m_body;
    QByteArray m_chunk;
    Stop m_stop = Stop::None;
};
