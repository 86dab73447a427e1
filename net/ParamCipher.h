#pragma once

#include <QByteArray>
#include <QString>

// The parameter encryption shared with the back end: AES-128-CBC with PKCS#7 padding, key and IV from
// the [crypto] configuration, written as one line of standard Base64.
class ParamCipher {
public:
    // UTF-8 of the text, encrypted, Base64 without line breaks. A null text or a failed encryption gives a
    // null QString.
    static QString AES128ParmEncryptWithKey(const QString &text);
    // Encrypts the buffer with the configured key and IV; a null QByteArray on failure.
    static QByteArray AES256ParmEncryptWithKey(const QByteArray &plain);
    // The same with an explicit key and IV (16 bytes each); a null QByteArray on failure.
    static QByteArray encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv);
};

// The name every caller uses.
inline QString AES128ParmEncryptWithKey(const QString &text) {
    return ParamCipher::AES128ParmEncryptWithKey(text);
}
