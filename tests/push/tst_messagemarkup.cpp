/*
 * Tests the message-markup module. Its tag parser strips "#name#…#/name#" markers from text while
 * recording each span and its text, and two converters turn push content into a plain form and
 * into the message list's form. The stepwise helpers build reference results from the
 * one-tag-at-a-time function, and randomized tests require the one-pass functions to match them.
 * Data rows pin exact outputs, and timing rows bound the cost on large adversarial input. Every
 * test builds its own text, tag list and URL list, so rows share no state.
 */
#include "push/MessageMarkup.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The parser run one tag at a time, as the message markup is defined.
void parseStepwise(QString &text, QList<MessageMarkup::TagEntry> &tags, QStringList &urls) {
    // Each call removes one tag and returns true, and it returns false once none is left:
    // "a#x#b#y#c" takes two true calls, then a false one.
    while (MessageMarkup::replaceFirstTagItoArray(text, tags, urls)) {
    }
}

// The plain text made the defining way: every address replaced in turn, then parsed again.
QString disposeSequentially(const QString &content) {
    QString text = content;
    // Line breaks become newlines before any parsing and case is ignored, so "<BR />" matches,
    // while "<br/>" without the space is left alone.
    text.replace(QLatin1String("<br>"), QLatin1String("\n"), Qt::CaseInsensitive);
    text.replace(QLatin1String("<br />"), QLatin1String("\n"), Qt::CaseInsensitive);
    QList<MessageMarkup::TagEntry> tags;
    QStringList urls;
    parseStepwise(text, tags, urls);
    // Each collected URL is replaced everywhere it occurs, not only inside its span, by an empty
    // url span that the second parse then removes. Empty entries are skipped.
    for (const QString &url : std::as_const(urls)) {
        if (!url.isEmpty())
            text.replace(url, QStringLiteral("#url##/url#"));
    }
    // The second parse only strips the inserted markers and any leftovers, so its records are
    // dropped and the lists start empty.
    tags.clear();
    urls.clear();
    parseStepwise(text, tags, urls);
    return text;
}

QString randomText(QRandomGenerator &random, const QString &alphabet, int maxLength) {
    QString text;
    // The bound is exclusive, so the length runs from 0 to maxLength inclusive, and empty texts
    // are drawn too.
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += alphabet.at(int(random.bounded(alphabet.size())));
    return text;
}

// "url@2-4" for a completed span, "#url#@1" for a tag left open.
QStringList describe(const QList<MessageMarkup::TagEntry> &tags) {
    QStringList result;
    for (const MessageMarkup::TagEntry &entry : tags) {
        // Completed entries show the bare tag name with start and exclusive end. Open ones show
        // the tag with its hashes and the start only.
        result << (entry.isCompleted()
                       ? QStringLiteral("%1@%2-%3").arg(entry.tag).arg(entry.loc).arg(entry.endloc)
                       : QStringLiteral("%1@%2").arg(entry.tag).arg(entry.loc));
    }
    return result;
}

} // namespace

// Data-driven rows give exact results, and the randomized tests use fixed seeds, so any failure
// can be reproduced.
class TestMessageMarkup : public QObject {
    Q_OBJECT

private slots:
    // What the tag parser leaves in the text, the tag list and the URL list.
    void parsesTags_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("urls");

        QTest::newRow("no hash") << "纯文本"
                                 << "纯文本" << QStringList() << QStringList();
        QTest::newRow("lone hash") << "a#b"
                                   << "a#b" << QStringList() << QStringList();
        // Both positions are in the stripped text: the span starts after the two characters before
        // it, at 2, and the 13-unit address ends it at 2 + 13 = 15.
        QTest::newRow("link") << "点击#url#http://x.cn/a#/url#查看"
                              << "点击http://x.cn/a查看" << QStringList{"url@2-15"}
                              << QStringList{"http://x.cn/a"};
        // Positions count UTF-16 units: the emoji before the span takes two.
        QTest::newRow("utf-16 positions") << "😀#url#ab#/url#"
                                          << "😀ab" << QStringList{"url@2-4"} << QStringList{"ab"};
        // The marker is removed, but with no closing the entry stays open at 1 and no URL is
        // recorded.
        QTest::newRow("unclosed tag") << "a#url#http://x"
                                      << "ahttp://x" << QStringList{"#url#@1"} << QStringList();
        // Both markers vanish, yet a span with no text completes nothing: the entry stays open and
        // no URL is recorded.
        QTest::newRow("empty span stays open") << "a#url##/url#b"
                                               << "ab" << QStringList{"#url#@1"} << QStringList();
        // A closing with no opening before it is removed and leaves no record.
        QTest::newRow("closing without opening") << "a#/url#b"
                                                 << "ab" << QStringList() << QStringList();
        // Entries are added in closing order, so the inner span b@1-2 comes before a@0-3, and each
        // span's text is recorded whatever its tag name.
        QTest::newRow("nested spans") << "#a#x#b#y#/b#z#/a#"
                                      << "xyz" << QStringList{"b@1-2", "a@0-3"} << QStringList{"y", "xyz"};
        // The closing pairs with the nearer opening at 1 and gives u@1-2, while the first opening
        // at 0 stays open.
        QTest::newRow("closing takes the latest opening")
            << "#u#a#u#b#/u#"
            << "ab" << QStringList{"#u#@0", "u@1-2"} << QStringList{"b"};
    }
    void parsesTags() {
        QFETCH(QString, content);
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QFETCH(QStringList, urls);

        QString parsed = content;
        QList<MessageMarkup::TagEntry> tagList;
        QStringList urlList;
        MessageMarkup::replaceAllTagsIntoArray(parsed, tagList, urlList);
        QCOMPARE(parsed, text);
        QCOMPARE(describe(tagList), tags);
        QCOMPARE(urlList, urls);
    }

    // Unclosed tags are recorded as open entries in the order they are removed, each at its
    // position in the text left by earlier removals: "#y#" sits at 2 once "#x#" is gone.
    void firstStepRemovesOneTag() {
        QString text = QStringLiteral("a#x#b#y#c");
        QList<MessageMarkup::TagEntry> tags;
        QStringList urls;
        QVERIFY(MessageMarkup::replaceFirstTagItoArray(text, tags, urls));
        QCOMPARE(text, QStringLiteral("ab#y#c"));
        QVERIFY(MessageMarkup::replaceFirstTagItoArray(text, tags, urls));
        QCOMPARE(text, QStringLiteral("abc"));
        QVERIFY(!MessageMarkup::replaceFirstTagItoArray(text, tags, urls));
        QCOMPARE(describe(tags), (QStringList{"#x#@1", "#y#@2"}));
    }

    // The one-pass parser leaves the same text, tag list and URL list as the tag-by-tag definition, also on
    // a tag list that already holds entries.
    void parserMatchesStepwiseDefinition() {
        // The alphabet holds '#' twice, so hashes, slashes and short names are common enough to
        // form tags, closings and stray hashes in most rounds.
        QRandomGenerator random(15);
        for (int round = 0; round < 5000; ++round) {
            const QString content = randomText(random, QStringLiteral("#/#uab "), 40);
            QList<MessageMarkup::TagEntry> before;
            // Every third round starts with an open entry and a completed one, so both parsers
            // must treat entries they did not add in the same way.
            if (round % 3 == 0)
                before = {{QStringLiteral("#u#"), 0, -1}, {QStringLiteral("u"), 0, 0}};
            QString stepText = content;
            QList<MessageMarkup::TagEntry> stepTags = before;
            QStringList stepUrls;
            parseStepwise(stepText, stepTags, stepUrls);
            QString text = content;
            QList<MessageMarkup::TagEntry> tags = before;
            QStringList urls;
            MessageMarkup::replaceAllTagsIntoArray(text, tags, urls);
            // The failing input is printed so the round can be replayed.
            QVERIFY2(text == stepText && tags == stepTags && urls == stepUrls, qPrintable(content));
        }
    }

    // On well-formed messages (addresses that do not hold one another) the one-pass link replacement gives
    // what replacing address after address gives.
    void plainTextMatchesSequentialReplacement() {
        // None of these addresses contains another, which the sequential reference needs to give
        // the same text as the one-pass replacement.
        const QStringList addresses{"http://x.cn/a", "https://venora.cn/m?id=7", "积分规则"};
        const QStringList words{"您好", "点击", "查看", " ", "x.cn", "<br>", "<BR />", "第#1名"};
        QRandomGenerator random(27);
        for (int round = 0; round < 2000; ++round) {
            QString content;
            const int parts = int(random.bounded(8));
            for (int i = 0; i < parts; ++i) {
                if (random.bounded(3) == 0)
                    content += "#url#" + addresses.at(int(random.bounded(addresses.size()))) + "#/url#";
                else
                    content += words.at(int(random.bounded(words.size())));
            }
            QCOMPARE(MessageMarkup::DisposeData(content), disposeSequentially(content));
        }
    }

    // Pushes that used to block the main thread for seconds or minutes now cost as much as their length.
    void hostileContentIsCheap_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("plain");
        QTest::newRow("address that is the link name, 16 times")
            << QString("#url#url#/url#").repeated(16) << "";
        QTest::newRow("address that is the link name, 2000 times")
            << QString("#url#url#/url#").repeated(2000) << "";
        // 95000 repeats of three characters make about 285000 UTF-16 units of openings that are
        // never closed.
        QTest::newRow("280 KB of opening tags") << QString("#a#").repeated(95000) << "";
        QTest::newRow("280 KB of unbalanced tags") << QString("#a##/b#").repeated(40000) << "";
        // Each link has its own address followed by a comma, so only the 2000 commas are left in
        // the plain form.
        QTest::newRow("2000 distinct links") << [] {
            QString text;
            for (int i = 0; i < 2000; ++i)
                text += QStringLiteral("#url#u%1.cn#/url#,").arg(i);
            return text;
        }() << QString(",").repeated(2000);
    }
    void hostileContentIsCheap() {
        QFETCH(QString, content);
        QFETCH(QString, plain);
        QElapsedTimer timer;
        timer.start();
        // Both converters are timed together against one 3000 ms bound. The list form's result is
        // not checked here, only its cost.
        QCOMPARE(MessageMarkup::DisposeData(content), plain);
        MessageMarkup::DisposeListData(content);
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    // The plain form (notifications, previews) and the message list's form of the same content.
    void convertsContent_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("urls");

        QTest::newRow("br") << "两个<br>词"
                            << "两个\n词"
                            << "两个\n词" << QStringList();
        QTest::newRow("BR with space and slash") << "两个<BR />词"
                                                 << "两个\n词"
                                                 << "两个\n词" << QStringList();
        QTest::newRow("mixed case") << "a<Br>b<bR />c"
                                    << "a\nb\nc"
                                    << "a\nb\nc" << QStringList();
        // Only "<br>" and "<br />" count as line breaks, whatever their case.
        QTest::newRow("br slash stays") << "a<br/>b"
                                        << "a<br/>b"
                                        << "a<br/>b" << QStringList();
        // The plain form drops a link and its text, while the list form puts a fixed label in its
        // place.
        QTest::newRow("link between words") << "点击#url#http://x.cn/a#/url#查看"
                                            << "点击查看"
                                            << "点击信息详情查看" << QStringList{"http://x.cn/a"};
        QTest::newRow("two links") << "a#url#u1#/url#b#url#u2#/url#c"
                                   << "abc"
                                   << "a信息详情b信息详情c" << QStringList{"u1", "u2"};
        QTest::newRow("link and line break") << "看<br>#url#x.cn#/url#"
                                             << "看\n"
                                             << "看\n信息详情" << QStringList{"x.cn"};
        QTest::newRow("empty span") << "a#url##/url#b"
                                    << "ab"
                                    << "ab" << QStringList();
        QTest::newRow("lone hash") << "第#1名"
                                   << "第#1名"
                                   << "第#1名" << QStringList();
        // "#b#" is read as a tag that is never closed and is removed, so only the letters on
        // either side stay.
        QTest::newRow("two hashes") << "a#b#c"
                                    << "ac"
                                    << "ac" << QStringList();
        QTest::newRow("unclosed tag") << "a#url#http://x"
                                      << "ahttp://x"
                                      << "ahttp://x" << QStringList();
        // Every other occurrence of a link's text goes with the link.
        QTest::newRow("span text occurs again") << "见x.cn #url#x.cn#/url#"
                                                << "见 "
                                                << "见信息详情 信息详情" << QStringList{"x.cn"};
        // Any tag name produces a link, not only url: the text "c" is recorded and replaced like
        // an address.
        QTest::newRow("span of another name") << "a#b#c#/b#d"
                                              << "ad"
                                              << "a信息详情d" << QStringList{"c"};
        // The emoji take two UTF-16 units each and stay intact, and the "x" outside the span is
        // replaced too.
        QTest::newRow("utf-16") << "😀#url#x#/url#😀x"
                                << "😀😀"
                                << "😀信息详情😀信息详情" << QStringList{"x"};
        QTest::newRow("empty") << ""
                               << ""
                               << "" << QStringList();
    }
    void convertsContent() {
        QFETCH(QString, content);
        QFETCH(QString, plain);
        QFETCH(QString, list);
        QFETCH(QStringList, urls);

        QCOMPARE(MessageMarkup::DisposeData(content), plain);
        const MessageMarkup::ListText listText = MessageMarkup::DisposeListData(content);
        QCOMPARE(listText.text, list);
        QCOMPARE(listText.urls, urls);
    }
};

// The tests need no application object, so none is created.
QTEST_APPLESS_MAIN(TestMessageMarkup)
#include "tst_messagemarkup.moc"
