#pragma once

#include <QString>

class Sha1 {
public:
    // SHA-1 over the first L UTF-8 bytes of the text, L being its UTF-16 length modulo 65536, written as the
    // digest's bytes 2 to 20 in lowercase hexadecimal: 38 characters.
    static QString GetSha1(const QString &text);
};
