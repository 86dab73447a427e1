/*
 * Encrypts request parameters with AES-128-CBC through OpenSSL's EVP interface. The QString entry
 * point encodes the text as UTF-8 and hands it to the byte-level entry point, which reads the key
 * and IV from AppConfig::current(). The QString entry point then Base64-encodes the result. Every
 * failure comes back as a null result rather than an error code.
 */
#include "ParamCipher.h"

#include "core/AppConfig.h"

#include <openssl/evp.h>

#include <memory>

namespace {
constexpr int BlockSize = 16;
}

QString ParamCipher::AES128ParmEncryptWithKey(const QString &text) {
    // A null text gives a null result, while an empty but non-null text is still encrypted, into
    // one block of padding.
    if (text.isNull())
        return {};
    const QByteArray cipher = AES256ParmEncryptWithKey(text.toUtf8());
    if (cipher.isNull())
        return {};
    // QByteArray::toBase64 writes one line; nothing to strip.
    return QString::fromLatin1(cipher.toBase64());
}

QByteArray ParamCipher::AES256ParmEncryptWithKey(const QByteArray &plain) {
    const AppConfig &config = AppConfig::current();
    return encrypt(plain, config.paramKey, config.paramIV);
}

QByteArray ParamCipher::encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) {
    // Both must be exactly 16 bytes, the AES-128 key and block size; any other length, empty
    // included, yields a null array before OpenSSL is called.
    if (key.size() != BlockSize || iv.size() != BlockSize)
        return {};
    // The unique_ptr frees the context on every early return below.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    if (!context)
        return {};
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *ivBytes = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, ivBytes) != 1)
        return {};

    // Padded length: the next multiple of 16 above the input length.
    QByteArray cipher(plain.size() + BlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), out, &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) != 1)
        return {};
    int finalWritten = 0;
    if (EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1)
        return {};
    // Shrinks to the bytes OpenSSL actually wrote: a 20-byte input gives 16 bytes from the update
    // and 16 from the final call, 32 in all, out of a 36-byte buffer.
    cipher.resize(written + finalWritten);
    return cipher;
}
