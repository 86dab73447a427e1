#include "MessageMarkup.h"

namespace {
const QChar Hash = QLatin1Char('#');
}

bool MessageMarkup::replaceFirstTagItoArray(QString &text, QList<TagEntry> &tags, QStringList &urls) {
    const qsizetype first = text.indexOf(Hash);
    if (first < 0)
        return false;
    const qsizetype second = text.indexOf(Hash, first + 1);
    if (second < 0)
        return false;

    const QString tag = text.mid(first, second - first + 1);
    const int p = int(first);
    text.remove(first, tag.size());

    if (tag.contains(QLatin1String("#/"))) {
        const QString open = QString(tag).replace(QLatin1String("#/"), QString(Hash));
        for (qsizetype i = tags.size() - 1; i >= 0; --i) {
            if (tags[i].tag != open)
                continue;
            const int loc = tags[i].loc;
            if (loc < p) {
                tags.removeAt(i);
                tags.append(TagEntry{open.mid(1, open.size() - 2), loc, p});
                urls.append(text.mid(loc, p - loc));
            }
            break;
        }
    } else {
        tags.append(TagEntry{tag, p, -1});
    }
    return true;
}

void MessageMarkup::replaceAllTagsIntoArray(QString &text, QList<TagEntry> &tags, QStringList &urls) {
    while (replaceFirstTagItoArray(text, tags, urls)) {
    }
}

QString MessageMarkup::withLineBreaks(const QString &content) {
    QString text = content;
    text.replace(QLatin1String("<br>"), QLatin1String("\n"), Qt::CaseInsensitive);
    text.replace(QLatin1String("<br />"), QLatin1String("\n"), Qt::CaseInsensitive);
    return text;
}

// Puts a span with `linkText` in place of every occurrence of each address, then parses the text again so
// that only the link text remains.
QString MessageMarkup::replaceLinks(QString text, const QStringList &urls, const QString &linkText) {
    const QString link = QStringLiteral("#url#") + linkText + QStringLiteral("#/url#");
    for (const QString &url : urls) {
        if (!url.isEmpty())
            text.replace(url, link);
    }
    QList<TagEntry> tags;
    QStringList spans;
    replaceAllTagsIntoArray(text, tags, spans);
    return text;
}

QString MessageMarkup::DisposeData(const QString &content) {
    QString text = withLineBreaks(content);
    QList<TagEntry> tags;
    QStringList urls;
    replaceAllTagsIntoArray(text, tags, urls);
    return replaceLinks(text, urls, QString());
}

MessageMarkup::ListText MessageMarkup::DisposeListData(const QString &content) {
    ListText result;
    result.text = withLineBreaks(content);
    QList<TagEntry> tags;
    replaceAllTagsIntoArray(result.text, tags, result.urls);
    result.text = replaceLinks(result.text, result.urls, QStringLiteral("信息详情"));
    return result;
}
