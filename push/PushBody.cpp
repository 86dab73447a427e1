/*
 * Turns a push body's JSON text into a PushBody. Each text field is read through textOf() and cut
 * through bounded(), and "type" goes through typeOf(). Text that is not valid JSON, or JSON that
 * is not an object, yields no value.
 */
#include "PushBody.h"

#include "core/LegacyNumber.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString textOf(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QString bounded(const QString &text, int maxLength) {
    if (text.size() <= maxLength)
        return text;
    // For example, with a limit of 200, a 250-unit text keeps 199 units plus "…". If the last kept
    // unit is a high surrogate, it is dropped so that no pair is split, and the result is one unit
    // shorter.
    qsizetype keep = maxLength - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

int typeOf(const QJsonValue &value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        // An infinite or NaN number gives 0. A finite one is clamped to the int range, then
        // truncated toward zero: 2.7 gives 2, and 1e12 gives INT_MAX.
        if (!std::isfinite(number))
            return 0;
        return int(std::clamp(number, double(std::numeric_limits<int>::min()),
                              double(std::numeric_limits<int>::max())));
    }
    if (value.isString() || value.isBool())
        return LegacyNumber::intValue(value.toVariant());
    return 0;
}

} // namespace

std::optional<PushBody> PushBody::fromJson(const QString &body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    PushBody result;
    result.sender = bounded(textOf(object.value(QLatin1String("sender"))), MaxFieldLength);
    result.title = bounded(textOf(object.value(QLatin1String("title"))), MaxFieldLength);
    result.content = bounded(textOf(object.value(QLatin1String("content"))), MaxContentLength);
    result.stime = bounded(textOf(object.value(QLatin1String("stime"))), MaxFieldLength);
    result.type = typeOf(object.value(QLatin1String("type")));
    return result;
}
