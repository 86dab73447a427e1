/*
 * Reproduces in tests the server's handling of encrypted request parameters and of the signing
 * header. decrypt turns strict base64 into AES-128-CBC plaintext with the configured key and IV,
 * and decryptObject parses that plaintext as a JSON object. verify builds a text from checkNumber,
 * and after login from textOf of "signId" and "signMobile", then hashes it twice with
 * truncatedSha1 and compares the result with "sign". Failures give a null or empty result or
 * Invalid, never an error.
 */
#include "BackendCrypto.h"

#include "core/AppConfig.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <openssl/evp.h>

#include <cmath>
#include <memory>

BackendCrypto::BackendCrypto(const QByteArray &key, const QByteArray &iv, qint64 m, qint64 k, qint64 a)
    : m_key(key)
    , m_iv(iv)
    , m_m(m)
    , m_k(k)
    , m_a(a) {}

BackendCrypto BackendCrypto::fromConfig(const AppConfig &config) {
    return BackendCrypto(config.paramKey, config.paramIV, config.signM, config.signK, config.signA);
}

QByteArray BackendCrypto::decrypt(const QString &base64) const {
    if (m_key.size() != 16 || m_iv.size() != 16)
        return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding rejects any character outside the base64 alphabet, and CBC input must be a
    // non-empty whole number of 16-byte blocks, so 32 bytes pass and 20 fail.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % 16 != 0)
        return {};
    const QByteArray &cipher = decoded.decoded;

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()),
                                   reinterpret_cast<const unsigned char *>(m_iv.constData())) != 1)
        return {};
    // The extra block gives room for output beyond the input length. EVP_DecryptFinal_ex checks
    // the PKCS#7 padding of the last block, so bad padding returns null here.
    QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &length,
                          reinterpret_cast<const unsigned char *>(cipher.constData()),
                          int(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + length,
                            &finalLength) != 1)
        return {};
    plain.resize(length + finalLength);
    // Keeps a successful but empty plaintext apart from the null returned on failure, which
    // decryptObject depends on.
    if (plain.isNull())
        plain = QByteArray("");
    return plain;
}

QJsonObject BackendCrypto::decryptObject(const QString &base64, bool *ok) const {
    const QByteArray plain = decrypt(base64);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plain, &error);
    // Only a non-null decryption that parses cleanly into an object counts; a JSON array or a
    // failed decryption gives false and an empty object.
    const bool parsed = !plain.isNull() && error.error == QJsonParseError::NoError && document.isObject();
    if (ok)
        *ok = parsed;
    return parsed ? document.object() : QJsonObject();
}

qint64 BackendCrypto::checkNumber(qint64 t) const {
    // 64-bit two's complement with wrap-around, as the back end's long arithmetic gives.
    const __int128 wide = __int128(t % m_m) * m_k + m_a;
    // With t=10, m_m=7, m_k=3 and m_a=5 this gives 10%7*3+5 = 14. The 128-bit intermediate keeps
    // the product exact before it is cut back to its low 64 bits.
    return qint64(static_cast<quint64>(static_cast<unsigned __int128>(wide)));
}

QString BackendCrypto::truncatedSha1(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha1(), nullptr) != 1)
        return {};
    // SHA-1 gives 20 bytes; dropping the first leaves 19, printed as 38 hex characters. A failed
    // digest yields an empty string.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).mid(1).toHex());
}

namespace {
QString textOf(const QJsonValue &value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below 9e15 in magnitude print without a fraction, so 12345.0 becomes
        // "12345"; others such as 1.5 use up to 17 significant digits.
        if (number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    return value.toString();
}
} // namespace

RecordedRequest::SignCheck BackendCrypto::verify(const QJsonObject &header,
                                                 RecordedRequest::SignVariant *variant) const {
    using SignCheck = RecordedRequest::SignCheck;
    using SignVariant = RecordedRequest::SignVariant;
    const bool afterLogin = header.contains("signId") || header.contains("signMobile");
    if (variant)
        *variant = afterLogin ? SignVariant::LoginSuccess : SignVariant::LoginBefore;

    const QJsonValue signNum = header.value("signNum");
    // m_m must be positive before checkNumber divides by it, and signNum must be a string holding
    // a positive integer.
    if (!signNum.isString() || header.value("deviceType").toString() != QLatin1String("ios") || m_m <= 0)
        return SignCheck::Invalid;
    bool numeric = false;
    const qint64 t = signNum.toString().toLongLong(&numeric);
    if (!numeric || t <= 0)
        return SignCheck::Invalid;

    QString text = QString::number(checkNumber(t));
    if (afterLogin)
        text = textOf(header.value("signId")) + header.value("signMobile").toString() + text;
    const QString expected = truncatedSha1(truncatedSha1(text));
    return header.value("sign").toString() == expected ? SignCheck::Valid : SignCheck::Invalid;
}
