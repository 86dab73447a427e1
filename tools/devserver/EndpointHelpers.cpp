#include "EndpointHelpers.h"

#include <QDebug>
#include <QJsonDocument>

namespace EndpointHelpers {

BackendReply success(QJsonObject payload) {
    payload.insert(QStringLiteral("result"), QStringLiteral("success"));
    if (!payload.contains(QStringLiteral("msg")))
        payload.insert(QStringLiteral("msg"), QString());
    return BackendReply::json(payload);
}

BackendReply fail(const QString &message) {
    return BackendReply::json(
        QJsonObject{{QStringLiteral("result"), QStringLiteral("fail")}, {QStringLiteral("msg"), message}});
}

BackendReply error(const QString &message) {
    return BackendReply::json(
        QJsonObject{{QStringLiteral("result"), QStringLiteral("error")}, {QStringLiteral("msg"), message}});
}

namespace {

// Why a request is unsound; empty when it is sound.
QString unsoundReason(const RecordedRequest &request) {
    if (!request.envelopeDecrypted)
        return QStringLiteral("参数错误");
    if (!request.signValid())
        return QStringLiteral("签名验证失败");
    return {};
}

FakeBackend::Handler guarded(FakeBackend::Handler handler, BackendReply (*refusal)(const QString &)) {
    return [handler = std::move(handler), refusal](const RecordedRequest &request) {
        const QString problem = unsoundReason(request);
        const BackendReply reply = problem.isEmpty() ? handler(request) : refusal(problem);
        QString result =
            QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("result")).toString();
        if (result.startsWith(QLatin1Char('{')))
            result = QStringLiteral("record"); // a record as JSON text stays out of the log
        qInfo().noquote() << QStringLiteral("%1 %2 %3").arg(request.path).arg(reply.status).arg(result);
        return reply;
    };
}

} // namespace

std::optional<BackendReply> refuseUnsigned(const RecordedRequest &request) {
    const QString problem = unsoundReason(request);
    if (problem.isEmpty())
        return std::nullopt;
    return error(problem);
}

QString text(const RecordedRequest &request, const QString &field) {
    const QJsonValue value = request.fields.value(field);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

FakeBackend::Handler signedEndpoint(FakeBackend::Handler handler) {
    return guarded(std::move(handler), &error);
}

FakeBackend::Handler signedEndpointFailing(FakeBackend::Handler handler) {
    return guarded(std::move(handler), &fail);
}

} // namespace EndpointHelpers
