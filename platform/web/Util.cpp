/*
 * Names cache files by the MD5 hex of an address's UTF-8 bytes, cut at the first NUL.
 */
#include "Util.h"

#include <QCryptographicHash>

QString Util::md5Hash(const QString &text) {
    QByteArray bytes = text.toUtf8();
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
