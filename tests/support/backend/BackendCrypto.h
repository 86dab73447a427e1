#pragma once

#include "tests/support/backend/RecordedRequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct AppConfig;

// The back end's side of the parameter cipher and of the signing header, written directly on OpenSSL.
class BackendCrypto {
public:
    BackendCrypto(const QByteArray &key, const QByteArray &iv, qint64 m, qint64 k, qint64 a);
    static BackendCrypto fromConfig(const AppConfig &config);

    // Base64 text -> plain bytes (AES-128-CBC, PKCS#7); null on any failure.
    QByteArray decrypt(const QString &base64) const;
    // The decrypted text parsed as a JSON object; ok tells whether that worked.
    QJsonObject decryptObject(const QString &base64, bool *ok = nullptr) const;

    // Verifies a decrypted signing header by recomputing "sign" from "signNum" (and "signId" and
    // "signMobile" when present); variant tells which of the two forms it has.
    RecordedRequest::SignCheck verify(const QJsonObject &header, RecordedRequest::SignVariant *variant) const;

    qint64 checkNumber(qint64 t) const;
    // SHA-1 of the UTF-8 bytes without its first byte, lowercase hexadecimal.
    static QString truncatedSha1(const QString &text);

private:
    QByteArray m_key;
    QByteArray m_iv;
    qint64 m_m;
    qint64 m_k;
    qint64 m_a;
};
