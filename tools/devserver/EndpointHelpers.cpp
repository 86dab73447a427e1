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

std::optional<BackendReply> refuseUnsigned(const RecordedRequest &request) {
    if (!request.envelopeDecrypted)
        return error(QStringLiteral("参数错误"));
    if (!request.signValid())
        return error(QStringLiteral("签名验证失败"));
    return std::nullopt;
}

QString text(const RecordedRequest &request, const QString &field) {
    const QJsonValue value = request.fields.value(field);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

FakeBackend::Handler signedEndpoint(FakeBackend::Handler handler) {
    return [handler = std::move(handler)](const RecordedRequest &request) {
        const std::optional<BackendReply> refusal = refuseUnsigned(request);
        const BackendReply reply = refusal ? *refusal : handler(request);
        const QString result =
            QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("result")).toString();
        qInfo().noquote() << QStringLiteral("%1 %2 %3").arg(request.path).arg(reply.status).arg(result);
        return reply;
    };
}

} // namespace EndpointHelpers
