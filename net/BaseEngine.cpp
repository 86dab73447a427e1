#include "BaseEngine.h"

#include "net/ReachabilityNotifier.h"
#include "net/RequestEnvelope.h"
#include "net/SignHeader.h"
#include "net/UploadOperation.h"

#include "core/AppState.h"
#include "core/CappedReply.h"
#include "core/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

constexpr int LimitBeforeReport = 8;
constexpr int LimitWiFi = 6;
constexpr int LimitCellular = 2;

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
    const int code = int(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolFailure;
}

} // namespace

struct BaseEngine::Request {
    QNetworkRequest networkRequest;
    QByteArray body;
    QHttpMultiPart *multiPart = nullptr; // owned by the engine until sent, then by the reply
    QPointer<QObject> context;
    bool bound = false; // a context was given: nothing runs once it is gone
    Completion completion;
    ErrorHandler error;
    ReplyForm form = ReplyForm::Json;
    Effect effect = Effect::Reads;
    QPointer<UploadOperation> upload;
    QPointer<QNetworkReply> reply;
    bool finished = false;

    bool contextAlive() const { return !bound || context; }
    bool boundTo(const QObject *owner) const {
        for (const QObject *object = context; bound && object; object = object->parent()) {
            if (object == owner)
                return true;
        }
        return false;
    }
};

struct BaseEngine::Delivery {
    std::shared_ptr<Request> request;
    bool success = false;
    NetworkError error;
    QJsonValue value;
    bool ready = false;
};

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
    connect(ReachabilityNotifier::instance(), &ReachabilityNotifier::reachabilityChanged, this,
            &BaseEngine::onReachabilityChanged);
    m_reachability->startNotifier();
}

BaseEngine::~BaseEngine() {
    // Replies still running finish without us: no callback may reach a half-destroyed engine.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>())
        disconnect(reply, nullptr, this, nullptr);
    for (const auto &request : m_queue)
        delete request->multiPart;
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
    request->effect = Effect::Changes;
    auto *upload = new UploadOperation(this);
    request->upload = upload;

    // The file is read as its bytes go out, not all at once here.
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        deliverLocalError(std::move(request), QStringLiteral("file to upload cannot be read"));
        return upload;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto it = formFields.cbegin(); it != formFields.cend(); ++it) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"" + it.key().toUtf8() + QByteArrayLiteral("\""));
        part.setBody(it.value().toString().toUtf8());
        multiPart->append(part);
    }
    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition", "form-data; name=\"" + partName.toUtf8() +
                                                     "\"; filename=\"" +
                                                     QFileInfo(filePath).fileName().toUtf8() + "\"");
    filePart.setRawHeader("Content-Type", "png");
    filePart.setBodyDevice(file.get());
    file.release()->setParent(multiPart);
    multiPart->append(filePart);

    request->multiPart = multiPart;
    request->networkRequest = baseRequest(QUrl(url));
    request->networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                      "multipart/form-data; charset=utf-8; boundary=" +
                                          multiPart->boundary());
    enqueue(std::move(request));
    return upload;
}

void BaseEngine::enqueue(std::shared_ptr<Request> request) {
    m_queue.push_back(std::move(request));
    startQueued();
}

void BaseEngine::startQueued() {
    while (m_running < m_maxConcurrent && !m_queue.empty()) {
        auto request = m_queue.front();
        m_queue.pop_front();
        start(request);
    }
}

void BaseEngine::start(const std::shared_ptr<Request> &request) {
    ++m_running;
    CappedReply::Limits limits;
    limits.maxBytes = m_maxReplyBytes;
    // A time-out of silence, not of the whole transfer: every byte sent or received restarts it, so a slow
    // reply or upload that keeps moving is never cut off by it. The deadline ends one that drips.
    limits.silenceMs = timeoutMs();
    limits.deadlineMs = deadlineMs();
    CappedReply *body = nullptr;
    if (request->multiPart) {
        body = CappedReply::post(m_manager, request->networkRequest, request->multiPart, limits);
        request->multiPart = nullptr;
    } else {
        body = CappedReply::post(m_manager, request->networkRequest, request->body, limits);
    }
    QNetworkReply *reply = body->reply();
    request->reply = reply;
    m_inFlight.push_back(request);

    if (request->upload) {
        connect(reply, &QNetworkReply::uploadProgress, this, [request](qint64 sent, qint64 total) {
            // The reply reports 0 of 0 once the upload is over; that is no progress.
            if (sent == 0 && total == 0)
                return;
            if (request->upload && request->contextAlive() && !request->finished)
                request->upload->reportProgress(sent, total);
        });
    }
    // Qt can emit finished a second time for a reply it has aborted: a request ends once.
    connect(
        reply, &QNetworkReply::finished, this, [this, request, reply, body] { finish(request, reply, body); },
        Qt::SingleShotConnection);
}

void BaseEngine::finish(const std::shared_ptr<Request> &request, QNetworkReply *reply, CappedReply *body) {
    reply->deleteLater();
    std::erase(m_inFlight, request);
    // A reply counts as running until its callback has run (or it was cancelled).
    if (request->finished) {
        --m_running;
    } else {
        auto delivery = std::make_shared<Delivery>();
        delivery->request = request;
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        NetworkError &error = delivery->error;
        QByteArray replyBody = body->takeBody();
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const bool statusOk = status >= 200 && status <= 299;
        // A reply cancelled by neither its size nor its encoding ran out of time: its deadline or its
        // time-out of silence (Qt reports that one as cancelled too).
        const bool timedOut =
            body->isPastDeadline() || (body->stop() == CappedReply::Stop::None &&
                                       (reply->error() == QNetworkReply::OperationCanceledError ||
                                        reply->error() == QNetworkReply::TimeoutError));
        // The transport comes first: a 200 whose connection closed or reset before the body was complete
        // is no reply.
        if (timedOut) {
            error.kind = NetworkError::Kind::TimedOut;
            error.code = QNetworkReply::TimeoutError;
            error.message = QStringLiteral("the request timed out");
        } else if (body->isTooLarge()) {
            error.kind = NetworkError::Kind::ReplyTooLarge;
            error.code = QNetworkReply::UnknownContentError;
            error.message = QStringLiteral("the reply is larger than %1 bytes").arg(m_maxReplyBytes);
        } else if (body->isUndecodable()) {
            error.kind = NetworkError::Kind::Transport;
            error.code = QNetworkReply::ProtocolFailure;
            error.message = QStringLiteral("the reply's encoding cannot be read");
        } else if (body->isCutShort()) {
            error.kind = NetworkError::Kind::Transport;
            error.code = QNetworkReply::ProtocolFailure;
            error.message = QStringLiteral("the reply's compressed body was cut short");
        } else if (statusOk && reply->error() == QNetworkReply::NoError) {
            delivery->success = true;
        } else if (!statusAttribute.isValid() || statusOk || isTransportFailure(reply->error())) {
            error.kind = NetworkError::Kind::Transport;
            error.code = reply->error() != QNetworkReply::NoError ? int(reply->error())
                                                                  : int(QNetworkReply::UnknownNetworkError);
            error.message = reply->errorString();
        } else {
            error.kind = NetworkError::Kind::HttpStatus;
            error.code = status;
            error.message = QStringLiteral("HTTP status %1").arg(status);
        }

        m_deliveries.push_back(delivery);
        const ReplyForm form = request->form;
        if (delivery->success && form != ReplyForm::None && replyBody.size() >= ParseOffThreadBytes) {
            // A long body would hold the main thread while it is parsed.
            auto *parsing = new QFutureWatcher<QJsonValue>(this);
            connect(parsing, &QFutureWatcher<QJsonValue>::finished, this, [this, parsing, delivery] {
                parsing->deleteLater();
                delivery->value = parsing->result();
                delivery->ready = true;
                deliverReady();
                startQueued();
            });
            parsing->setFuture(QtConcurrent::run(&BaseEngine::replyValue, std::move(replyBody), form));
        } else {
            if (delivery->success)
                delivery->value = replyValue(replyBody, form);
            delivery->ready = true;
            deliverReady();
        }
    }
    startQueued();
}

void BaseEngine::deliverReady() {
    while (!m_deliveries.empty() && m_deliveries.front()->ready) {
        const std::shared_ptr<Delivery> delivery = m_deliveries.front();
        m_deliveries.pop_front();
        --m_running;
        const std::shared_ptr<Request> &request = delivery->request;
        if (request->finished)
            continue;
        request->finished = true;
        if (request->contextAlive()) {
            if (delivery->success && request->completion)
                request->completion(delivery->value);
            else if (!delivery->success && request->error)
                request->error(delivery->error);
        }
        if (request->upload)
            request->upload->deleteLater();
    }
}

void BaseEngine::cancelRequests(const QObject *owner) {
    if (!owner)
        return;
    const auto drop = [](const std::shared_ptr<Request> &request) {
        request->finished = true;
        if (request->upload)
            request->upload->deleteLater();
    };
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((*it)->boundTo(owner)) {
            drop(*it);
            delete (*it)->multiPart;
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    // A reply whose body is still being parsed calls nothing back.
    for (const auto &delivery : m_deliveries) {
        if (delivery->request->boundTo(owner) && !delivery->request->finished)
            drop(delivery->request);
    }
    // finish() runs for each aborted reply and, the request being finished, calls nothing back.
    const std::vector<std::shared_ptr<Request>> running = m_inFlight;
    for (const auto &request : running) {
        if (!request->boundTo(owner) || request->finished)
            continue;
        drop(request);
        if (request->reply)
            request->reply->abort();
    }
}

bool BaseEngine::hasChangesPending(const QObject *owner) const {
    if (!owner)
        return false;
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
            if (request->upload)
                request->upload->deleteLater();
        },
        Qt::QueuedConnection);
}

void BaseEngine::onReachabilityChanged() {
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
    startQueued();
}
