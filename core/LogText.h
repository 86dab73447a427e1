#pragma once

#include <QString>

// Text from outside (a push body, a reply) on its way into a log line: control characters are escaped, so a
// line break in the text can never start a forged line, and the text is cut at MaxLength characters with a
// note of how much was left out.
class LogText {
public:
    static constexpr int MaxLength = 512;
    static QString outside(const QString &text);
};
