#pragma once

#include "net/ResponseReader.h"

#include "core/CappedReply.h"

#include <QByteArray>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QAbstractSocket;
class QIODevice;

class QTimer;
class TransferDeadline;

// A POST whose body streams a file, over a connection of its own, that reads the server's answer while the
// body is still going out: an answer that comes before the server has read the body (a server that
// refuses it, or answers at once) is taken as the answer, where Qt's HTTP stack reads an answer only once
// the whole body is written. The answer is read within the limits every reader has (CappedReply::Limits).
//
// The time-out of silence applies while the body goes out and while the answer comes in. From the moment
// the body's last byte has been handed to the system until the answer's first byte it does not: the body
// may still be draining from the system's buffer at the pace of the link or of the server, unseen, and the
// deadline's allowance for sending the body bounds that wait.
class UploadExchange : public QObject {
    Q_OBJECT
public:
    struct Body {
        QByteArray contentType;
        QByteArray before;               // the bytes before the file's
        std::unique_ptr<QIODevice> file; // open for reading; its size when the exchange starts is sent
        QByteArray after;
    };

    UploadExchange(const QUrl &url, Body body, const CappedReply::Limits &limits, QObject *parent = nullptr);
    ~UploadExchange() override;

    // Cookies for the server go with the request, and those it sets are kept, as Qt's HTTP stack does.
    void setCookieJar(QNetworkCookieJar *jar) { m_cookies = jar; }

    // Connects on the next turn of the event loop: nothing ends within this call.
    void start();
    // Ends the exchange as cancelled; finished is emitted.
    void abort();

    bool isFinished() const { return m_finished; }
    // The status of the answer's final head; 0 when none came.
    int statusCode() const;
    // NoError only for an answer read whole, whatever its status.
    QNetworkReply::NetworkError error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    CappedReply::Stop stop() const { return m_stop; }
    QByteArray takeBody();

signals:
    void uploadProgress(qint64 sent, qint64 total);
    void finished();

private:
    enum class Stage { Head, File, Tail, Queued };

    void connectToServer();
    QByteArray requestHead() const;
    void writeMore();
    bool nextPiece(QByteArray *piece);
    qint64 unwritten() const;
    void onBytesWritten(qint64 bytes);
    void checkHandedOver();
    void readAnswer();
    void onClosed();
    void onSocketError();
    void settle();
    void keepCookies();
    void end(QNetworkReply::NetworkError error, const QString &text,
             CappedReply::Stop stop = CappedReply::Stop::None);

    QUrl m_url;
    Body m_body;
    CappedReply::Limits m_limits;
    qint64 m_fileBytes = 0;
    qint64 m_totalBytes = 0;
    QPointer<QNetworkCookieJar> m_cookies;
    QAbstractSocket *m_socket = nullptr;
    QTimer *m_silence;
    TransferDeadline *m_deadline;
    ResponseReader m_answer;
    Stage m_stage = Stage::Head;
    qint64 m_headBytes = 0;
    qint64 m_fileRead = 0;
    qint64 m_written = 0;
    qint64 m_reportedSent = -1;
    bool m_handedOver = false;
    bool m_finished = false;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    QString m_errorString;
    CappedReply::Stop m_stop = CappedReply::Stop::None;
};
