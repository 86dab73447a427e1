#include "Sha1.h"

#include <openssl/evp.h>

QString Sha1::GetSha1(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // The hashed length counts UTF-16 code units (mod 65536), not bytes; the same for ASCII texts.
    const qsizetype length = std::min<qsizetype>(text.size() % 65536, utf8.size());

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(utf8.constData(), size_t(length), digest, &digestLength, EVP_sha1(), nullptr) != 1 ||
        digestLength != 20)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest) + 1, int(digestLength) - 1).toHex());
}
