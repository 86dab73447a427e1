#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// The request body the back end expects: the request fields as compact JSON, encrypted into one form
// field ("parm" unless a request names "param" or "parma"), URL-encoded.
class RequestEnvelope {
public:
    static QByteArray jsonText(const QJsonObject &fields);
    static QByteArray jsonText(const QVariantMap &fields);
    // The encrypted JSON text; null when it cannot be built.
    static QString cipherText(const QJsonObject &fields);
    static QString cipherText(const QVariantMap &fields);
    // The form fields of the request: { fieldName: cipherText }; empty when the cipher text is missing.
    static QVariantMap formFields(const QJsonObject &fields,
                                  const QString &fieldName = QStringLiteral("parm"));
    static QVariantMap formFields(const QVariantMap &fields,
                                  const QString &fieldName = QStringLiteral("parm"));
    // The whole form body "fieldName=<percent-encoded cipher text>"; null when the cipher text is missing.
    static QByteArray formBody(const QJsonObject &fields, const QString &fieldName = QStringLiteral("parm"));

    // application/x-www-form-urlencoded from name/value pairs: UTF-8, every byte outside A-Z a-z 0-9 - . _ ~
    // percent-encoded, joined by "&" with no trailing "&".
    static QByteArray encodeForm(const QVariantMap &formFields);
    static QByteArray percentEncoded(const QString &text);
};
