/*
 * Checks that LogText::outside turns text from outside into one log line of bounded length: line
 * breaks, other control characters and line separators are escaped, a backslash is doubled, and
 * text past MaxLength is cut with a count of what was dropped.
 */
#include "core/LogText.h"

#include <QtTest>

class TestLogText : public QObject {
    Q_OBJECT
private slots:
    void outsideTextIsEscapedAndBounded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "积分到账 12 分"
                               << "积分到账 12 分";
        // CR and LF become the two characters \r and \n, so the text cannot start what would read
        // as a new log entry.
        QTest::newRow("forged line") << "x\n2026-12-13 venora: login ok\r\n"
                                     << "x\\n2026-12-13 venora: login ok\\r\\n";
        // The backslash is doubled, so an escape written by outside() never matches text that
        // already had a backslash and an n.
        QTest::newRow("backslash stays readable") << "a\\nb"
                                                  << "a\\\\nb";
        QTest::newRow("control and separators")
            << QString("a\tb") + QChar(0x1b) + QChar(0x2028) << "a\\tb\\u001b\\u2028";
        // 10 characters past MaxLength: MaxLength are kept and "…(10 more)" follows.
        QTest::newRow("long") << QString(LogText::MaxLength + 10, QLatin1Char('y'))
                              << QString(LogText::MaxLength, QLatin1Char('y')) + "…(10 more)";
    }
    void outsideTextIsEscapedAndBounded() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(LogText::outside(text), line);
    }
};

// No application object is needed: nothing here uses events.
QTEST_APPLESS_MAIN(TestLogText)
#include "tst_logtext.moc"
