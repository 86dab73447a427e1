#pragma once

#include <QString>
#include <QVariant>

// Reads a number out of text the way the client always has: leading white space is skipped, an optional
// sign and the leading digits count, the rest is ignored ("12abc" is 12, "abc" is 0, "1.0" is 1).
namespace LegacyNumber {
int intValue(const QString &text);
qint64 longLongValue(const QString &text);
double doubleValue(const QString &text); // "1.5kg" is 1.5, "abc" is 0
// A JSON value (text, number, bool, null) read the same way; a number beyond the range of int is clamped to
// it, NaN is 0.
int intValue(const QVariant &value);
} // namespace LegacyNumber
