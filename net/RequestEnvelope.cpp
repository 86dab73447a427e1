/*
 * Turns request fields into the back end's form body: the fields are written as compact JSON,
 * encrypted through ParamCipher, Base64-encoded and placed under one form field name. Failures
 * propagate as null strings, null byte arrays or empty maps, so callers can tell when an envelope
 * could not be built.
 */
#include "RequestEnvelope.h"

#include "net/ParamCipher.h"

#include <QJsonDocument>
#include <QUrl>

QByteArray RequestEnvelope::jsonText(const QJsonObject &fields) {
    // Compact, UTF-8, non-ASCII characters written as themselves.
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

QByteArray RequestEnvelope::jsonText(const QVariantMap &fields) {
    return jsonText(QJsonObject::fromVariantMap(fields));
}

QString RequestEnvelope::cipherText(const QJsonObject &fields) {
    // The JSON text is UTF-8 already: encrypt its bytes without a round trip through QString.
    const QByteArray cipher = ParamCipher::AES256ParmEncryptWithKey(jsonText(fields));
    // A null cipher stays null rather than becoming an empty Base64 string, which keeps a failure
    // distinguishable.
    return cipher.isNull() ? QString() : QString::fromLatin1(cipher.toBase64());
}

QString RequestEnvelope::cipherText(const QVariantMap &fields) {
    return cipherText(QJsonObject::fromVariantMap(fields));
}

QVariantMap RequestEnvelope::formFields(const QJsonObject &fields, const QString &fieldName) {
    const QString cipher = cipherText(fields);
    if (cipher.isNull())
        return {};
    return {{fieldName, cipher}};
}

QVariantMap RequestEnvelope::formFields(const QVariantMap &fields, const QString &fieldName) {
    return formFields(QJsonObject::fromVariantMap(fields), fieldName);
}

QByteArray RequestEnvelope::formBody(const QJsonObject &fields, const QString &fieldName) {
    const QByteArray cipher = ParamCipher::AES256ParmEncryptWithKey(jsonText(fields));
    if (cipher.isNull())
        return {};
    // Gives the same bytes as encodeForm over formFields for one field, built directly from the
    // cipher bytes.
    return percentEncoded(fieldName) + '=' + cipher.toBase64().toPercentEncoding();
}

QByteArray RequestEnvelope::encodeForm(const QVariantMap &formFields) {
    QByteArray body;
    // QVariantMap iterates in key order, so {"b": "x y", "a": "1"} becomes "a=1&b=x%20y"; an empty
    // map gives an empty body.
    for (auto it = formFields.cbegin(); it != formFields.cend(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += percentEncoded(it.key());
        body += '=';
        body += percentEncoded(it.value().toString());
    }
    return body;
}

QByteArray RequestEnvelope::percentEncoded(const QString &text) {
    // The defaults leave only A-Z a-z 0-9 - . _ ~ bare, so the Base64 "+", "/" and "=" travel encoded.
    return QUrl::toPercentEncoding(text);
}
