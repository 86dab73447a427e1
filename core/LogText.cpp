#include "LogText.h"

QString LogText::outside(const QString &text) {
    QString line;
    const qsizetype shown = std::min<qsizetype>(text.size(), MaxLength);
    line.reserve(shown + 16);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = text.at(i);
        if (c == u'\\')
            line += QLatin1String("\\\\");
        else if (c == u'\n')
            line += QLatin1String("\\n");
        else if (c == u'\r')
            line += QLatin1String("\\r");
        else if (c == u'\t')
            line += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator ||
                 c == QChar::ParagraphSeparator)
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    if (text.size() > shown)
        line += QStringLiteral("…(%1 more)").arg(text.size() - shown);
    return line;
}
