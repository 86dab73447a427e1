/*
 * Runs the back end's HTTP requests from build to callback. Each public post call builds a shared
 * Request, and enqueue puts it on m_queue; startQueued starts requests while fewer than
 * m_maxConcurrent are running, and start hands each one to a CappedReply, or to an UploadExchange
 * for a file. When the transfer ends, finish turns its Ending into a Delivery and parses the body,
 * off the main thread if it is long. deliverReady then runs the callbacks strictly in the order
 * the transfers finished. A request holds its running slot until deliverReady pops its delivery,
 * and the Request's finished flag is what cancellation sets to silence every later step.
 */
#include "BaseEngine.h"

#include "net/ReachabilityNotifier.h"
#include "net/RequestEnvelope.h"
#include "net/SignHeader.h"
#include "net/UploadExchange.h"
#include "net/UploadOperation.h"

#include "core/AppState.h"
#include "core/CappedReply.h"
#include "core/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

constexpr int LimitBeforeReport = 8;
// onReachabilityChanged copies these two into m_maxConcurrent; a NotReachable report leaves
// whichever limit was last set.
constexpr int LimitWiFi = 6;
constexpr int LimitCellular = 2;

// Every form request starts from this one. Together with the cache set to nullptr in the
// constructor, these attributes make each request go to the network and keep nothing. postFile1To
// builds its request without it.
QNetworkRequest baseRequest(const QUrl &url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect to another origin would carry "signHeader" and the encrypted body there: such a reply ends
    // in an error instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

// Failures of the connection itself (refused, closed or reset early, proxy, malformed HTTP), as opposed to
// the errors Qt adds to a 4xx/5xx status (400 reads as ProtocolInvalidOperationError, 404 as
// ContentNotFoundError, ...).
bool isTransportFailure(QNetworkReply::NetworkError error) {
    // Qt numbers network-layer and proxy errors from 1 to 199, so ConnectionRefusedError (1)
    // counts here and ContentNotFoundError (203) does not. ProtocolFailure (399) is the one
    // protocol-range error also counted.
    const int code = int(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolFailure;
}

} // namespace

// Shared by m_queue, m_inFlight, the Delivery and the connected lambdas, so it outlives whichever
// of them lets go first. Once finished is true, no callback may run for it; deliverReady,
// cancelRequests and deliverLocalError set it.
struct BaseEngine::Request {
    QNetworkRequest networkRequest;
    QByteArray body;
    std::unique_ptr<UploadExchange::Body> upload; // a file upload's body, until it is sent
    QPointer<QObject> context;
    bool bound = false; // a context was given: nothing runs once it is gone
    Completion completion;
    ErrorHandler error;
    ReplyForm form = ReplyForm::Json;
    Effect effect = Effect::Reads;
    QPointer<UploadOperation> progress;
    QPointer<QNetworkReply> reply;
    QPointer<UploadExchange> exchange;
    bool finished = false;

    // An unbound request counts as alive forever; a bound one only while the QPointer still points
    // at its context.
    bool contextAlive() const { return !bound || context; }
    bool boundTo(const QObject *owner) const {
        // Walks from the context up through its parents. For a button whose parent is a screen,
        // boundTo(screen) is true. An unbound request never matches, so cancelRequests and
        // hasChangesPending never touch it.
        for (const QObject *object = context; bound && object; object = object->parent()) {
            if (object == owner)
                return true;
        }
        return false;
    }
};

// How a transfer ended, whichever road it took.
struct BaseEngine::Ending {
    // Stays invalid when no HTTP status was seen, for instance an upload whose statusCode() is not
    // positive; finish reads that as a transport failure.
    QVariant status;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    CappedReply::Stop stop = CappedReply::Stop::None;
    QByteArray body;
};

// ready turns true once value holds the parsed body. A failed delivery is ready at once, with
// error filled and value left undefined.
struct BaseEngine::Delivery {
    std::shared_ptr<Request> request;
    bool success = false;
    NetworkError error;
    QJsonValue value;
    bool ready = false;
};

// Static and free of engine state, so finish can also run it on a pool thread through
// QtConcurrent::run.
QJsonValue BaseEngine::replyValue(const QByteArray &body, ReplyForm form) {
    switch (form) {
    case ReplyForm::Json: {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return QJsonValue(QJsonValue::Undefined);
        if (document.isObject())
            return document.object();
        if (document.isArray())
            return document.array();
        // The body parsed, but its top level is a scalar such as 42 or "ok"; the completion gets
        // undefined, just as for a parse error.
        return QJsonValue(QJsonValue::Undefined);
    }
    case ReplyForm::Text:
        return QString::fromUtf8(body);
    case ReplyForm::None:
        break;
    }
    return QJsonValue(QJsonValue::Undefined);
}

BaseEngine::BaseEngine(const QString &hostName, Reachability *monitor, QObject *parent)
    : QObject(parent)
    , m_hostName(hostName)
    , m_manager(new QNetworkAccessManager(this))
    , m_reachability(monitor ? monitor : Reachability::forHost(hostName, this)) {
    m_manager->setCache(nullptr);
    // Listens to the shared notifier rather than to the monitor itself. Any reported change
    // re-reads this engine's own monitor.
    connect(ReachabilityNotifier::instance(), &ReachabilityNotifier::reachabilityChanged, this,
            &BaseEngine::onReachabilityChanged);
    m_reachability->startNotifier();
}

// Form replies are children of m_manager and upload exchanges are direct children of this. Their
// lambdas capture this, so disconnecting both keeps them from calling finish on an engine that is
// being destroyed.
BaseEngine::~BaseEngine() {
    // Replies still running finish without us: no callback may reach a half-destroyed engine.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>())
        disconnect(reply, nullptr, this, nullptr);
    for (UploadExchange *exchange : findChildren<UploadExchange *>(Qt::FindDirectChildrenOnly))
        disconnect(exchange, nullptr, this, nullptr);
}

QUrl BaseEngine::urlForPath(const QString &path) const {
    QString text = m_scheme + QStringLiteral("://") + m_hostName;
    if (path.startsWith(QLatin1Char('/'))) {
        if (path != QLatin1String("/"))
            text += path;
    } else {
        text += QLatin1Char('/') + path;
    }
    return QUrl(text);
}

int BaseEngine::timeoutMs() const {
    // Any override of 0 or more wins as it stands, 0 included; only a negative one falls back to
    // the scaled default.
    return m_timeoutOverrideMs >= 0 ? m_timeoutOverrideMs : Clock::scaled(DefaultTimeoutMs);
}

int BaseEngine::deadlineMs() const {
    return m_deadlineOverrideMs >= 0 ? m_deadlineOverrideMs : CappedReply::defaultDeadlineMs();
}

std::shared_ptr<BaseEngine::Request> BaseEngine::formRequest(const QString &path,
                                                             const QVariantMap &formFields, QObject *context,
                                                             Completion completion, ErrorHandler error,
                                                             ReplyForm form) const {
    auto request = std::make_shared<Request>();
    request->networkRequest = baseRequest(urlForPath(path));
    request->networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request->body = RequestEnvelope::encodeForm(formFields);
    request->context = context;
    request->bound = context != nullptr;
    request->completion = std::move(completion);
    request->error = std::move(error);
    request->form = form;
    return request;
}

void BaseEngine::postSomethingToAES(const QString &path, const QVariantMap &formFields,
                                    const QString &signHeader, QObject *context, Completion completion,
                                    ErrorHandler error, ReplyForm form) {
    // The caller supplies the header text unchanged; postEncrypted is the variant that computes
    // it.
    auto request = formRequest(path, formFields, context, std::move(completion), std::move(error), form);
    request->networkRequest.setRawHeader("signHeader", signHeader.toUtf8());
    enqueue(std::move(request));
}

void BaseEngine::postEncrypted(const QString &path, const QJsonObject &fields, SignVariant variant,
                               QObject *context, Completion completion, ErrorHandler error,
                               const QString &formFieldName) {
    postEncrypted(path, fields, variant, Effect::Reads, context, std::move(completion), std::move(error),
                  formFieldName);
}

void BaseEngine::postEncrypted(const QString &path, const QJsonObject &fields, SignVariant variant,
                               Effect effect, QObject *context, Completion completion, ErrorHandler error,
                               const QString &formFieldName) {
    const QVariantMap form = RequestEnvelope::formFields(fields, formFieldName);
    const QString header =
        variant == SignVariant::LoginSuccess ? SignHeader::withLoginSuccess() : SignHeader::withLoginBefore();
    // When either the envelope or the sign header cannot be made, nothing is queued. The request
    // never takes a running slot, its completion is dropped, and only the error callback runs,
    // later, with Kind::Local.
    if (form.isEmpty() || header.isNull()) {
        auto request = std::make_shared<Request>();
        request->context = context;
        request->bound = context != nullptr;
        request->error = std::move(error);
        deliverLocalError(std::move(request), QStringLiteral("request envelope could not be built"));
        return;
    }
    auto request = formRequest(path, form, context, std::move(completion), std::move(error), ReplyForm::Json);
    request->networkRequest.setRawHeader("signHeader", header.toUtf8());
    request->effect = effect;
    enqueue(std::move(request));
}

void BaseEngine::postSomethingTo(const QString &path, const QVariantMap &formFields, QObject *context,
                                 Completion completion, ErrorHandler error, ReplyForm form) {
    enqueue(formRequest(path, formFields, context, std::move(completion), std::move(error), form));
}

UploadOperation *BaseEngine::postFile1To(const QString &url, const QVariantMap &formFields,
                                         const QString &filePath, const QString &partName, QObject *context,
                                         Completion completion, ErrorHandler error) {
    auto request = std::make_shared<Request>();
    request->context = context;
    request->bound = context != nullptr;
    request->completion = std::move(completion);
    request->error = std::move(error);
    request->form = ReplyForm::Json;
    // Marked Changes so that hasChangesPending keeps a screen open while the upload runs.
    request->effect = Effect::Changes;
    // The handle is returned in every case and deleted later, once the request ends by callback,
    // cancellation or local error.
    auto *progress = new UploadOperation(this);
    request->progress = progress;

    // The file is read as its bytes go out, not all at once here.
    auto file = std::make_unique<QFile>(filePath);
    // If the file cannot be opened, the caller still gets the handle, and the error arrives from
    // the event loop, not from inside this call.
    if (!file->open(QIODevice::ReadOnly)) {
        deliverLocalError(std::move(request), QStringLiteral("file to upload cannot be read"));
        return progress;
    }
    // Takes the full URL as given: no urlForPath and none of baseRequest's attributes.
    request->networkRequest = QNetworkRequest(QUrl(url));
    request->upload = std::make_unique<UploadExchange::Body>(
        multipartBody(formFields, partName, QFileInfo(filePath).fileName(), std::move(file)));
    enqueue(std::move(request));
    return progress;
}

// multipart/form-data: each form field, then the file's part with its name and the content type "png".
UploadExchange::Body BaseEngine::multipartBody(const QVariantMap &formFields, const QString &partName,
                                               const QString &fileName, std::unique_ptr<QIODevice> file) {
    // 24 random bytes fill six quint32 words. toHex makes them 48 characters, so the boundary is
    // "upload_" plus 48 hex digits, 55 characters in all.
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(random.data()),
                                         reinterpret_cast<quint32 *>(random.data() + random.size()));
    const QByteArray boundary = "upload_" + random.toHex();
    UploadExchange::Body body;
    body.contentType = "multipart/form-data; charset=utf-8; boundary=" + boundary;
    // QVariantMap iterates in key order, so the fields go out sorted by name, each value converted
    // through toString.
    for (auto it = formFields.cbegin(); it != formFields.cend(); ++it) {
        body.before += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + it.key().toUtf8() +
                       "\"\r\n\r\n" + it.value().toString().toUtf8() + "\r\n";
    }
    body.before += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + partName.toUtf8() +
                   "\"; filename=\"" + fileName.toUtf8() + "\"\r\nContent-Type: png\r\n\r\n";
    body.file = std::move(file);
    // Closes the file's part with CRLF and ends the body with the closing delimiter
    // "--boundary--".
    body.after = "\r\n--" + boundary + "--\r\n";
    return body;
}

void BaseEngine::enqueue(std::shared_ptr<Request> request) {
    m_queue.push_back(std::move(request));
    startQueued();
}

void BaseEngine::startQueued() {
    // m_running counts from start until deliverReady pops the delivery. On cellular, with 2
    // running, a third request waits until one of those callbacks has run.
    while (m_running < m_maxConcurrent && !m_queue.empty()) {
        auto request = m_queue.front();
        m_queue.pop_front();
        start(request);
    }
}

// Read when a request starts, so setTimeoutMs, setDeadlineMs or setMaxReplyBytes change only
// requests started afterward.
CappedReply::Limits BaseEngine::limits() const {
    CappedReply::Limits limits;
    limits.maxBytes = m_maxReplyBytes;
    // A time-out of silence, not of the whole transfer: every byte sent or received restarts it, so a slow
    // reply or upload that keeps moving is never cut off by it. The deadline ends one that drips.
    limits.silenceMs = timeoutMs();
    limits.deadlineMs = deadlineMs();
    return limits;
}

void BaseEngine::start(const std::shared_ptr<Request> &request) {
    ++m_running;
    m_inFlight.push_back(request);
    if (request->upload) {
        startUpload(request);
        return;
    }
    // CappedReply applies the size, silence and deadline caps and reports through stop() which one
    // cut the reply.
    CappedReply *body = CappedReply::post(m_manager, request->networkRequest, request->body, limits());
    QNetworkReply *reply = body->reply();
    request->reply = reply;
    // Qt can emit finished a second time for a reply it has aborted: a request ends once.
    connect(
        reply, &QNetworkReply::finished, this,
        [this, request, reply, body] {
            // Deleted later, not now, because this runs inside the reply's own finished signal.
            reply->deleteLater();
            Ending ending;
            ending.body = body->takeBody();
            ending.stop = body->stop();
            ending.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            ending.error = reply->error();
            ending.errorString = reply->errorString();
            finish(request, std::move(ending));
        },
        Qt::SingleShotConnection);
}

// A file upload goes over a connection of its own, which takes an answer that comes while the body still
// goes out (Qt's stack reads it only once the whole body is written).
void BaseEngine::startUpload(const std::shared_ptr<Request> &request) {
    // The body moves into the exchange, and reset then frees the moved-from holder left in the
    // request.
    auto *exchange =
        new UploadExchange(request->networkRequest.url(), std::move(*request->upload), limits(), this);
    request->upload.reset();
    request->exchange = exchange;
    // Shares the manager's cookie jar, so cookies set by earlier form replies also go with the
    // upload.
    exchange->setCookieJar(m_manager->cookieJar());
    connect(exchange, &UploadExchange::uploadProgress, this, [request](qint64 sent, qint64 total) {
        // Progress stops as soon as the request is cancelled or its context is gone, even though
        // bytes may still be going out.
        if (request->progress && request->contextAlive() && !request->finished)
            request->progress->reportProgress(sent, total);
    });
    connect(exchange, &UploadExchange::finished, this, [this, request, exchange] {
        exchange->deleteLater();
        Ending ending;
        ending.body = exchange->takeBody();
        ending.stop = exchange->stop();
        // A status of 0 or less is left out, so the ending's status stays invalid.
        if (exchange->statusCode() > 0)
            ending.status = exchange->statusCode();
        ending.error = exchange->error();
        ending.errorString = exchange->errorString();
        finish(request, std::move(ending));
    });
    exchange->start();
}

void BaseEngine::finish(const std::shared_ptr<Request> &request, Ending ending) {
    // The request leaves m_inFlight here, before any callback, so cancelRequests no longer finds
    // it running.
    std::erase(m_inFlight, request);
    // A reply counts as running until its callback has run (or it was cancelled).
    if (request->finished) {
        // A cancelled request gets no Delivery, so its running slot is released here instead of in
        // deliverReady.
        --m_running;
    } else {
        auto delivery = std::make_shared<Delivery>();
        delivery->request = request;
        NetworkError &error = delivery->error;
        // A missing status counts as 0, which is never statusOk.
        const int status = ending.status.isValid() ? ending.status.toInt() : 0;
        const bool statusOk = status >= 200 && status <= 299;
        // A reply cancelled by neither its size nor its encoding ran out of time: its deadline or its
        // time-out of silence (Qt reports that one as cancelled too).
        const bool timedOut = ending.stop == CappedReply::Stop::PastDeadline ||
                              (ending.stop == CappedReply::Stop::None &&
                               (ending.error == QNetworkReply::OperationCanceledError ||
                                ending.error == QNetworkReply::TimeoutError));
        // The transport comes first: a 200 whose connection closed or reset before the body was complete
        // is no reply.
        if (timedOut) {
            error.kind = NetworkError::Kind::TimedOut;
            error.code = QNetworkReply::TimeoutError;
            error.message = QStringLiteral("the request timed out");
        } else if (ending.stop == CappedReply::Stop::TooLarge) {
            error.kind = NetworkError::Kind::ReplyTooLarge;
            error.code = QNetworkReply::UnknownContentError;
            error.message = QStringLiteral("the reply is larger than %1 bytes").arg(m_maxReplyBytes);
        } else if (ending.stop == CappedReply::Stop::Undecodable) {
            error.kind = NetworkError::Kind::Transport;
            error.code = QNetworkReply::ProtocolFailure;
            error.message = QStringLiteral("the reply's encoding cannot be read");
        } else if (ending.stop == CappedReply::Stop::CutShort) {
            error.kind = NetworkError::Kind::Transport;
            error.code = QNetworkReply::ProtocolFailure;
            error.message = QStringLiteral("the reply's compressed body was cut short");
        } else if (statusOk && ending.error == QNetworkReply::NoError) {
            delivery->success = true;
        } else if (!ending.status.isValid() || statusOk || isTransportFailure(ending.error)) {
            error.kind = NetworkError::Kind::Transport;
            error.code = ending.error != QNetworkReply::NoError ? int(ending.error)
                                                                : int(QNetworkReply::UnknownNetworkError);
            error.message = ending.errorString;
        } else {
            error.kind = NetworkError::Kind::HttpStatus;
            error.code = status;
            error.message = QStringLiteral("HTTP status %1").arg(status);
        }

        // Queued before parsing starts, so the order of deliveries is the order of finishing. A
        // small reply that finishes while an earlier long one is still being parsed waits behind
        // it.
        m_deliveries.push_back(delivery);
        const ReplyForm form = request->form;
        QByteArray replyBody = std::move(ending.body);
        // Only successful bodies of at least 256 KiB in the Json or Text form leave the main
        // thread; failures and the None form are never parsed.
        if (delivery->success && form != ReplyForm::None && replyBody.size() >= ParseOffThreadBytes) {
            // A long body would hold the main thread while it is parsed.
            auto *parsing = new QFutureWatcher<QJsonValue>(this);
            connect(parsing, &QFutureWatcher<QJsonValue>::finished, this, [this, parsing, delivery] {
                parsing->deleteLater();
                delivery->value = parsing->result();
                delivery->ready = true;
                // The slot is released inside deliverReady, so startQueued follows to start
                // whatever was waiting for it.
                deliverReady();
                startQueued();
            });
            parsing->setFuture(QtConcurrent::run(&BaseEngine::replyValue, std::move(replyBody), form));
        } else {
            // A failed delivery keeps an undefined value; only the error callback receives
            // anything.
            if (delivery->success)
                delivery->value = replyValue(replyBody, form);
            delivery->ready = true;
            deliverReady();
        }
    }
    // Also frees the queue after a cancelled request released its slot above.
    startQueued();
}

void BaseEngine::deliverReady() {
    // Stops at the first delivery still being parsed, which keeps callbacks in finishing order.
    while (!m_deliveries.empty() && m_deliveries.front()->ready) {
        const std::shared_ptr<Delivery> delivery = m_deliveries.front();
        m_deliveries.pop_front();
        // A cancelled delivery frees its slot too, before the continue below skips its callbacks.
        --m_running;
        const std::shared_ptr<Request> &request = delivery->request;
        if (request->finished)
            continue;
        request->finished = true;
        // With its context gone, the request runs neither callback but still counts as finished,
        // and its slot was freed above.
        if (request->contextAlive()) {
            if (delivery->success && request->completion)
                request->completion(delivery->value);
            else if (!delivery->success && request->error)
                request->error(delivery->error);
        }
        if (request->progress)
            request->progress->deleteLater();
    }
}

void BaseEngine::cancelRequests(const QObject *owner) {
    if (!owner)
        return;
    // Marking a request finished is all that keeps its callbacks from running wherever it still
    // waits.
    const auto drop = [](const std::shared_ptr<Request> &request) {
        request->finished = true;
        if (request->progress)
            request->progress->deleteLater();
    };
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((*it)->boundTo(owner)) {
            // A queued request never took a slot, so erasing it is all that is needed.
            drop(*it);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    // A reply whose body is still being parsed calls nothing back.
    for (const auto &delivery : m_deliveries) {
        // These stay in m_deliveries; deliverReady will still pop each one and release its slot.
        if (delivery->request->boundTo(owner) && !delivery->request->finished)
            drop(delivery->request);
    }
    // finish() runs for each aborted reply and, the request being finished, calls nothing back.
    const std::vector<std::shared_ptr<Request>> running = m_inFlight;
    for (const auto &request : running) {
        if (!request->boundTo(owner) || request->finished)
            continue;
        drop(request);
        // The abort leads to finish, which sees the request finished and only releases its slot.
        if (request->reply)
            request->reply->abort();
        else if (request->exchange)
            request->exchange->abort();
    }
}

bool BaseEngine::hasChangesPending(const QObject *owner) const {
    if (!owner)
        return false;
    // A request counts from enqueue until its callback has run or it was cancelled, whether
    // queued, running or waiting for its parse. One that failed locally is in none of these lists,
    // so it never counts.
    const auto pending = [owner](const std::shared_ptr<Request> &request) {
        return request->effect == Effect::Changes && !request->finished && request->boundTo(owner);
    };
    return std::any_of(m_queue.cbegin(), m_queue.cend(), pending) ||
           std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), pending) ||
           std::any_of(
               m_deliveries.cbegin(), m_deliveries.cend(),
               [&pending](const std::shared_ptr<Delivery> &delivery) { return pending(delivery->request); });
}

void BaseEngine::deliverLocalError(std::shared_ptr<Request> request, const QString &message) {
    // Never call back from inside the call that made the request.
    QMetaObject::invokeMethod(
        this,
        [request, message] {
            request->finished = true;
            if (request->contextAlive() && request->error) {
                NetworkError error;
                error.kind = NetworkError::Kind::Local;
                error.code = QNetworkReply::UnknownNetworkError;
                error.message = message;
                request->error(error);
            }
            if (request->progress)
                request->progress->deleteLater();
        },
        Qt::QueuedConnection);
}

void BaseEngine::onReachabilityChanged() {
    // The QPointer is null once a caller's monitor has been destroyed; the last limit then stays.
    if (!m_reachability)
        return;
    switch (m_reachability->currentReachabilityStatus()) {
    case Reachability::ViaWiFi:
        AppState::instance().networkReachable = true;
        m_maxConcurrent = LimitWiFi;
        break;
    case Reachability::ViaWWAN:
        AppState::instance().networkReachable = true;
        m_maxConcurrent = LimitCellular;
        break;
    case Reachability::NotReachable:
        // Requests still go out and get their callback: nothing is held back while offline.
        AppState::instance().networkReachable = false;
        break;
    }
    // After a raise, waiting requests start here. After a drop, say from 6 running on Wi-Fi to a
    // limit of 2, running ones go on and nothing new starts until fewer than 2 are left.
    startQueued();
}
