/*
 * Converts values from a back-end reply into text: text handles scalars, and compact serialises
 * objects and arrays and otherwise falls back to text.
 */
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString JsonText::text(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return {};
    // Numbers and bools go through QVariant, so true becomes "true" and 3 becomes "3".
    return value.toVariant().toString();
}

QString JsonText::compact(const QJsonValue &value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return text(value);
}
