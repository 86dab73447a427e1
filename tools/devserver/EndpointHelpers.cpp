/*
 * Builds the JSON reply envelopes every development endpoint answers with, and wraps endpoint
 * handlers in a guard that checks each request against what its endpoint declared. The guard first
 * compares the request with the declared Envelope through mismatch and answers any difference with
 * raw HTTP 400 and a warning. It then checks soundness (envelope decrypted, signing header valid)
 * and either runs the handler or answers with the refusal builder, error or fail, chosen by the
 * install call. Every guarded outcome is logged as path, status and the reply's "result" word; the
 * other helpers read request fields as text, numbers and demo accounts.
 */
#include "EndpointHelpers.h"

#include "DemoData.h"

#include "core/LegacyNumber.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace EndpointHelpers {

// "result" is inserted over any key of that name in the payload, and an empty "msg" is added only
// when the payload has none, so a handler's own message survives.
BackendReply success(QJsonObject payload) {
    payload.insert(QStringLiteral("result"), QStringLiteral("success"));
    if (!payload.contains(QStringLiteral("msg")))
        payload.insert(QStringLiteral("msg"), QString());
    return BackendReply::json(payload);
}

// fail and error differ only in the "result" word; the guard's refusal pointer picks one of them.
BackendReply fail(const QString &message) {
    return BackendReply::json(
        QJsonObject{{QStringLiteral("result"), QStringLiteral("fail")}, {QStringLiteral("msg"), message}});
}

BackendReply error(const QString &message) {
    return BackendReply::json(
        QJsonObject{{QStringLiteral("result"), QStringLiteral("error")}, {QStringLiteral("msg"), message}});
}

// A caller's field list replaces the default {"parm"} from the declaration rather than adding to
// it.
Envelope afterLogin(const QStringList &fields) {
    return {fields, RecordedRequest::SignVariant::LoginSuccess};
}

Envelope beforeLogin(const QStringList &fields) {
    return {fields, RecordedRequest::SignVariant::LoginBefore};
}

namespace {

// None leaves the switch and shares the "none" text with any value the switch does not list.
QString variantName(RecordedRequest::SignVariant variant) {
    switch (variant) {
    case RecordedRequest::SignVariant::LoginSuccess:
        return QStringLiteral("after login");
    case RecordedRequest::SignVariant::LoginBefore:
        return QStringLiteral("before login");
    case RecordedRequest::SignVariant::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

// The field is checked first, so a request with both a wrong field and a wrong variant is reported
// for the field alone. Example: expected {"parm", "param"} and a request with "parma" gives:
// envelope field "parma" where the endpoint takes "parm" or "param".
QString mismatch(const Envelope &expected, const RecordedRequest &request) {
    if (!expected.fields.contains(request.envelopeField)) {
        const QString sent = request.envelopeField.isEmpty()
                                 ? QStringLiteral("no envelope field")
                                 : QStringLiteral("envelope field \"%1\"").arg(request.envelopeField);
        return QStringLiteral("%1 where the endpoint takes \"%2\"")
            .arg(sent, expected.fields.join(QStringLiteral("\" or \"")));
    }
    // A header that did not verify has no variant; that is the soundness check's to answer.
    if (request.signValid() && request.signVariant != expected.sign)
        return QStringLiteral("signing header made %1 where the endpoint takes one made %2")
            .arg(variantName(request.signVariant), variantName(expected.sign));
    // Empty means the request matches; guarded tests isEmpty on this.
    return {};
}

namespace {

// Why a request is unsound; empty when it is sound.
QString unsoundReason(const RecordedRequest &request) {
    // Decryption is checked before the signature, so a request failing both is reported for the
    // envelope.
    if (!request.envelopeDecrypted)
        return QStringLiteral("参数错误");
    if (!request.signValid())
        return QStringLiteral("签名验证失败");
    return {};
}

// The refusal pointer only decides how unsound requests are answered; a mismatch always gets raw
// 400. expected is copied and handler moved into the closure, so the returned Handler does not
// depend on the install call's arguments.
FakeBackend::Handler guarded(const Envelope &expected, FakeBackend::Handler handler,
                             BackendReply (*refusal)(const QString &)) {
    return [expected, handler = std::move(handler), refusal](const RecordedRequest &request) {
        const QString wrong = mismatch(expected, request);
        if (!wrong.isEmpty()) {
            qWarning().noquote() << QStringLiteral("%1 400 %2").arg(request.path, wrong);
            return BackendReply::raw(400, QStringLiteral("%1: %2").arg(request.path, wrong).toUtf8());
        }
        const QString problem = unsoundReason(request);
        const BackendReply reply = problem.isEmpty() ? handler(request) : refusal(problem);
        // A body that is not a JSON object (raw bytes, HTML) parses to an empty object, so the
        // logged result is empty.
        QString result =
            QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("result")).toString();
        // "/mt/getShopInfo" puts a whole record as JSON text in "result"; it is logged as the word
        // "record" instead.
        if (result.startsWith(QLatin1Char('{')))
            result = QStringLiteral("record"); // a record as JSON text stays out of the log
        qInfo().noquote() << QStringLiteral("%1 %2 %3").arg(request.path).arg(reply.status).arg(result);
        return reply;
    };
}

} // namespace

// Lets a handler apply the soundness check itself; it answers with "error" and never checks the
// field or variant.
std::optional<BackendReply> refuseUnsigned(const RecordedRequest &request) {
    const QString problem = unsoundReason(request);
    if (problem.isEmpty())
        return std::nullopt;
    return error(problem);
}

// Strings come back as they are; other values go through QVariant, so a number 12 gives "12" and a
// missing field gives an empty string.
QString text(const RecordedRequest &request, const QString &field) {
    const QJsonValue value = request.fields.value(field);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// The id is read through text, so the client may send it as a JSON number or as a string.
DemoAccount *requestUser(DemoData &data, const RecordedRequest &request, const QString &field) {
    return data.findById(LegacyNumber::longLongValue(text(request, field)));
}

const DemoAccount *requestUser(const DemoData &data, const RecordedRequest &request, const QString &field) {
    return data.findById(LegacyNumber::longLongValue(text(request, field)));
}

// std::max lifts zero and negative pages to 1; "4" gives 4, "0" or "-2" gives 1.
int currentPage(const RecordedRequest &request) {
    return std::max(1, LegacyNumber::intValue(text(request, QStringLiteral("currentPage"))));
}

// The pattern is anchored and compiled once: "13800138000" matches, while twelve digits or a
// leading space do not.
bool isPhone(const QString &text) {
    static const QRegularExpression phone(QStringLiteral("^1\\d{10}$"));
    return phone.match(text).hasMatch();
}

// Always two decimals: 12.5 gives "12.50", 3 gives "3.00".
QString figure(double value) {
    return QString::number(value, 'f', 2);
}

// Unsound requests get "error".
FakeBackend::Handler signedEndpoint(const Envelope &expected, FakeBackend::Handler handler) {
    return guarded(expected, std::move(handler), &error);
}

// Unsound requests get "fail" with the same message as signedEndpoint.
FakeBackend::Handler signedEndpointFailing(const Envelope &expected, FakeBackend::Handler handler) {
    return guarded(expected, std::move(handler), &fail);
}

} // namespace EndpointHelpers
