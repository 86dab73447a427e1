#include "push/MessageMarkup.h"

#include <QTest>

namespace {

// "url@2-4" for a completed span, "#url#@1" for a tag left open.
QStringList describe(const QList<MessageMarkup::TagEntry> &tags) {
    QStringList result;
    for (const MessageMarkup::TagEntry &entry : tags) {
        result << (entry.isCompleted()
                       ? QStringLiteral("%1@%2-%3").arg(entry.tag).arg(entry.loc).arg(entry.endloc)
                       : QStringLiteral("%1@%2").arg(entry.tag).arg(entry.loc));
    }
    return result;
}

} // namespace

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
        QTest::newRow("link") << "点击#url#http://x.cn/a#/url#查看"
                              << "点击http://x.cn/a查看" << QStringList{"url@2-15"}
                              << QStringList{"http://x.cn/a"};
        // Positions count UTF-16 units: the emoji before the span takes two.
        QTest::newRow("utf-16 positions") << "😀#url#ab#/url#"
                                          << "😀ab" << QStringList{"url@2-4"} << QStringList{"ab"};
        QTest::newRow("unclosed tag") << "a#url#http://x"
                                      << "ahttp://x" << QStringList{"#url#@1"} << QStringList();
        QTest::newRow("empty span stays open") << "a#url##/url#b"
                                               << "ab" << QStringList{"#url#@1"} << QStringList();
        QTest::newRow("closing without opening") << "a#/url#b"
                                                 << "ab" << QStringList() << QStringList();
        QTest::newRow("nested spans") << "#a#x#b#y#/b#z#/a#"
                                      << "xyz" << QStringList{"b@1-2", "a@0-3"} << QStringList{"y", "xyz"};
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
        QTest::newRow("br slash stays") << "a<br/>b"
                                        << "a<br/>b"
                                        << "a<br/>b" << QStringList();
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
        QTest::newRow("span of another name") << "a#b#c#/b#d"
                                              << "ad"
                                              << "a信息详情d" << QStringList{"c"};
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

QTEST_APPLESS_MAIN(TestMessageMarkup)
#include "tst_messagemarkup.moc"
