#include "LegacyNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LegacyNumber {

namespace {
qsizetype skipSpace(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}
} // namespace

qint64 longLongValue(const QString &text) {
    qsizetype i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int intValue(const QString &text) {
    const qint64 value = longLongValue(text);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

double doubleValue(const QString &text) {
    const qsizetype start = skipSpace(text);
    qsizetype end = start;
    if (end < text.size() && (text.at(end) == u'-' || text.at(end) == u'+'))
        ++end;
    bool seenPoint = false;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (c == u'.' && !seenPoint)
            seenPoint = true;
        else if (!c.isDigit() || c.unicode() > 127)
            break;
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    return ok ? value : 0.0;
}

int intValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return 0;
        return int(std::clamp(number, double(std::numeric_limits<int>::min()),
                              double(std::numeric_limits<int>::max())));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return int(std::clamp(value.toLongLong(), qint64(std::numeric_limits<int>::min()),
                              qint64(std::numeric_limits<int>::max())));
    case QMetaType::ULongLong:
        return int(std::min(value.toULongLong(), quint64(std::numeric_limits<int>::max())));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return intValue(value.toString());
    }
}

} // namespace LegacyNumber
