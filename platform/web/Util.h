#pragma once

#include <QString>

// Small class-level helpers of the web page cache.
class Util {
public:
    // MD5 of the text's UTF-8 bytes up to the first NUL, as 32 lowercase hexadecimal digits.
    static QString md5Hash(const QString &text);
};
