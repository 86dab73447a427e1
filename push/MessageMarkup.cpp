#include "MessageMarkup.h"

#include <QHash>
#include <QSet>

#include <vector>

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

// The same result as calling replaceFirstTagItoArray() until it finds no tag, in one pass: the text is
// copied once, and a closing tag finds its opening through a stack per tag text instead of a walk of the
// whole list, so a message full of tags costs as much as its length.
void MessageMarkup::replaceAllTagsIntoArray(QString &text, QList<TagEntry> &tags, QStringList &urls) {
    std::vector<TagEntry> entries(tags.cbegin(), tags.cend());
    std::vector<bool> removed(entries.size(), false);
    QHash<QString, std::vector<qsizetype>> byTag; // indexes into entries, latest last
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i)
        byTag[entries[size_t(i)].tag].push_back(i);

    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype first = text.indexOf(Hash, from);
        const qsizetype second = first < 0 ? -1 : text.indexOf(Hash, first + 1);
        if (second < 0) {
            out += QStringView(text).mid(from);
            break;
        }
        out += QStringView(text).mid(from, first - from);
        const QStringView tag = QStringView(text).mid(first, second - first + 1);
        const int p = int(out.size());
        from = second + 1;

        if (tag.startsWith(QLatin1String("#/"))) {
            const QString open = Hash + tag.mid(2).toString();
            auto found = byTag.find(open);
            if (found == byTag.end() || found->empty())
                continue;
            const qsizetype index = found->back();
            const int loc = entries[size_t(index)].loc;
            if (loc >= p)
                continue;
            found->pop_back();
            removed[size_t(index)] = true;
            const QString name = open.mid(1, open.size() - 2);
            byTag[name].push_back(qsizetype(entries.size()));
            entries.push_back(TagEntry{name, loc, p});
            removed.push_back(false);
            urls.append(out.mid(loc, p - loc));
        } else {
            const QString open = tag.toString();
            byTag[open].push_back(qsizetype(entries.size()));
            entries.push_back(TagEntry{open, p, -1});
            removed.push_back(false);
        }
    }

    tags.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!removed[i])
            tags.append(entries[i]);
    }
    text = out;
}

QString MessageMarkup::withLineBreaks(const QString &content) {
    QString text = content;
    text.replace(QLatin1String("<br>"), QLatin1String("\n"), Qt::CaseInsensitive);
    text.replace(QLatin1String("<br />"), QLatin1String("\n"), Qt::CaseInsensitive);
    return text;
}

// Puts a span with `linkText` in place of every occurrence of each address, then parses the text again so
// that only the link text remains. The addresses are replaced in one left-to-right pass over the text as it
// was: a span put in never takes part in a later replacement (the link markup itself holds "url", so
// replacing address after address could grow the text without bound). Where two addresses start at the same
// place, the one found first in the content wins.
QString MessageMarkup::replaceLinks(const QString &text, const QStringList &urls, const QString &linkText) {
    const QString link = QStringLiteral("#url#") + linkText + QStringLiteral("#/url#");
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &url : urls) {
        if (!url.isEmpty() && !seen.contains(url)) {
            seen.insert(url);
            distinct << url;
        }
    }
    // matchAt[i]: 1 + the index in `distinct` of the address that starts at i, 0 for none.
    std::vector<int> matchAt(size_t(text.size()), 0);
    for (int u = 0; u < distinct.size(); ++u) {
        const QString &url = distinct.at(u);
        for (qsizetype at = text.indexOf(url); at >= 0; at = text.indexOf(url, at + 1)) {
            if (matchAt[size_t(at)] == 0)
                matchAt[size_t(at)] = u + 1;
        }
    }

    QString linked;
    linked.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (const int match = matchAt[size_t(i)]) {
            linked += link;
            i += distinct.at(match - 1).size();
        } else {
            linked += text.at(i);
            ++i;
        }
    }
    QList<TagEntry> tags;
    QStringList spans;
    replaceAllTagsIntoArray(linked, tags, spans);
    return linked;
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
