#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The markup of pushed message content: "<br>" and "<br />" (any letter case) are line breaks, and a link is
// written "#url#" + address + "#/url#". The parser takes any text from one "#" to the next as a tag; a name
// between two "#" opens a span and the same name between "#/" and "#" closes it. Positions are UTF-16
// indexes into the text as it stands after the tags before them were removed.
class MessageMarkup {
public:
    // One entry of the tag list. An opening tag not (yet) closed keeps its "#" characters in `tag` and has
    // no end; a completed span has the bare name ("url") and the end of its text.
    struct TagEntry {
        QString tag;
        int loc = 0;
        int endloc = -1; // -1 while the tag is open

        bool isCompleted() const { return endloc >= 0; }
        bool operator==(const TagEntry &other) const = default;
    };

    // One step of the parser: removes the first tag of `text` and records it. Returns false, leaving
    // everything as it was, when the text holds fewer than two "#". A completed span appends its text to
    // `urls`.
    static bool replaceFirstTagItoArray(QString &text, QList<TagEntry> &tags, QStringList &urls);
    // Runs replaceFirstTagItoArray() until it finds no tag.
    static void replaceAllTagsIntoArray(QString &text, QList<TagEntry> &tags, QStringList &urls);

    // The plain text of a message's content, for notifications, previews and the pasteboard: line-break
    // markup becomes "\n", tags leave the text, and every link address (with every other occurrence of
    // the same text) is taken out.
    static QString DisposeData(const QString &content);

    // The message list's form: as above, but each link reads "信息详情". `urls` holds the addresses in the
    // order they appear.
    struct ListText {
        QString text;
        QStringList urls;
    };
    static ListText DisposeListData(const QString &content);

private:
    static QString withLineBreaks(const QString &content);
    static QString replaceLinks(const QString &text, const QStringList &urls, const QString &linkText);
};
