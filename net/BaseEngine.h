#pragma once

#include "net/NetworkError.h"
#include "net/Reachability.h"
#include "net/UploadExchange.h"

#include "core/CappedReply.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class UploadOperation;

// The HTTP client of the back end. Every request gets exactly one callback, on the main thread: the
// completion for a complete reply with a final status 200-299, the error callback for anything else (the
// status as the code, or the transport failure, which wins over any status: a 200 cut short is a failure).
// Redirects are followed within the same origin only (an upload's are not: its 3xx is an error). A callback
// bound to a context object runs nothing once that object is gone.
class BaseEngine : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QJsonValue &reply)>;
    using ErrorHandler = std::function<void(const NetworkError &error)>;

    // How the reply body reaches the completion: Json gives the parsed object or array (undefined when the
    // body is not JSON), Text the body as a string, None nothing.
    enum class ReplyForm { None = 0, Json = 1, Text = 2 };
    enum class SignVariant { LoginSuccess, LoginBefore };
    // What a request does on the back end. A screen waiting for a change is not left by the user's back
    // (hasChangesPending): the change goes through or fails where the user sees it.
    enum class Effect { Reads, Changes };

    // What the completion receives for a reply body in the given form.
    static QJsonValue replyValue(const QByteArray &body, ReplyForm form);

    static constexpr int DefaultTimeoutMs = 20000;
    // The largest reply body taken, counted after decompression: far above the largest real reply (a list of
    // 100 000 processed records is about 20 MB). A longer reply is aborted and reaches the error callback.
    static constexpr qint64 DefaultMaxReplyBytes = 64 * 1024 * 1024;
    // A body at least this long is parsed (or turned into text) on a pool thread, not on the main thread.
    static constexpr qint64 ParseOffThreadBytes = 256 * 1024;

    // hostName may carry a port ("example.org:8080"). Without a monitor the engine makes (and owns) one for
    // its host; a given monitor stays the caller's.
    // The monitor is started here; its changes set the network-reachable flag and the concurrency limit.
    explicit BaseEngine(const QString &hostName, Reachability *monitor = nullptr, QObject *parent = nullptr);
    ~BaseEngine() override;

    QString hostName() const { return m_hostName; }
    void setScheme(const QString &scheme) { m_scheme = scheme; }
    Reachability *reachability() const { return m_reachability; }

    // "mt/x" and "/mt/x" address the same URL; "/" alone adds nothing.
    QUrl urlForPath(const QString &path) const;

    // Signed POST: the form fields (name -> text) URL-encoded in the body, header "signHeader".
    void postSomethingToAES(const QString &path, const QVariantMap &formFields, const QString &signHeader,
                            QObject *context, Completion completion, ErrorHandler error,
                            ReplyForm form = ReplyForm::Json);
    // The usual request: the fields encrypted into one form field ("parm", "param" or "parma") and signed
    // with the given header variant.
    void postEncrypted(const QString &path, const QJsonObject &fields, SignVariant variant, QObject *context,
                       Completion completion, ErrorHandler error,
                       const QString &formFieldName = QStringLiteral("parm"));
    void postEncrypted(const QString &path, const QJsonObject &fields, SignVariant variant, Effect effect,
                       QObject *context, Completion completion, ErrorHandler error,
                       const QString &formFieldName = QStringLiteral("parm"));
    // Plain POST, without "signHeader".
    void postSomethingTo(const QString &path, const QVariantMap &formFields, QObject *context,
                         Completion completion, ErrorHandler error, ReplyForm form = ReplyForm::Json);
    // Multipart POST to a full URL: the form fields, then one file part named partName with the file's name
    // and content type "png". The reply is parsed as JSON. The handle takes an upload-progress callback.
    // An upload changes something on the back end. It goes over a connection of its own (UploadExchange):
    // an answer that comes while the body still goes out is its answer, and the time-out of silence waits
    // while the system still sends the body's tail.
    UploadOperation *postFile1To(const QString &url, const QVariantMap &formFields, const QString &filePath,
                                 const QString &partName, QObject *context, Completion completion,
                                 ErrorHandler error);

    // Drops every request bound to owner or to an object under it (queued or running; a running one is
    // aborted): none of their callbacks runs. For a screen that is left while it waits for a reply.
    void cancelRequests(const QObject *owner);
    // Whether a request that changes something, bound to owner or to an object under it, is queued or
    // running.
    bool hasChangesPending(const QObject *owner) const;

    // How long a request may go without sending or receiving a byte: 20 s unless set; a negative value
    // returns to the default, scaled by Clock::scaled.
    void setTimeoutMs(int milliseconds) { m_timeoutOverrideMs = milliseconds; }
    int timeoutMs() const;

    // How long a request may take, however steadily the bytes come: CappedReply's deadline of every reader
    // unless set (an upload's counted from when its bytes are out); a negative value returns to it; 0 sets
    // none. Past it the request ends as timed out.
    void setDeadlineMs(int milliseconds) { m_deadlineOverrideMs = milliseconds; }
    int deadlineMs() const;

    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }

    // 8 before the first reachability report, then 6 on Wi-Fi or wired and 2 on cellular.
    int maxConcurrentRequests() const { return m_maxConcurrent; }
    int runningRequests() const { return m_running; }
    int queuedRequests() const { return int(m_queue.size()); }

private:
    struct Request;
    struct Ending;
    struct Delivery;

    // A URL-encoded form POST to path, not yet queued.
    std::shared_ptr<Request> formRequest(const QString &path, const QVariantMap &formFields, QObject *context,
                                         Completion completion, ErrorHandler error, ReplyForm form) const;
    void enqueue(std::shared_ptr<Request> request);
    void startQueued();
    static UploadExchange::Body multipartBody(const QVariantMap &formFields, const QString &partName,
                                              const QString &fileName, std::unique_ptr<QIODevice> file);
    CappedReply::Limits limits() const;
    void start(const std::shared_ptr<Request> &request);
    void startUpload(const std::shared_ptr<Request> &request);
    void finish(const std::shared_ptr<Request> &request, Ending ending);
    void deliverReady();
    void deliverLocalError(std::shared_ptr<Request> request, const QString &message);
    void onReachabilityChanged();

    QString m_hostName;
    QString m_scheme = QStringLiteral("http");
    QNetworkAccessManager *m_manager;
    QPointer<Reachability> m_reachability;
    int m_timeoutOverrideMs = -1;
    int m_deadlineOverrideMs = -1;
    qint64 m_maxReplyBytes = DefaultMaxReplyBytes;
    int m_maxConcurrent = 8;
    int m_running = 0;
    std::deque<std::shared_ptr<Request>> m_queue;
    std::vector<std::shared_ptr<Request>> m_inFlight;
    // Finished replies in the order they finished; each one's callback runs once its body is read and
    // every earlier one's has run.
    std::deque<std::shared_ptr<Delivery>> m_deliveries;
};
