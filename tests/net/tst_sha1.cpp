#include "net/Sha1.h"

#include <QCryptographicHash>
#include <QTest>

class TestSha1 : public QObject {
    Q_OBJECT
private slots:
    void knownDigests_data();
    void knownDigests();
    void hashedLengthCountsUtf16Units();
};

void TestSha1::knownDigests_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("abc") << "abc"
                         << "993e364706816aba3e25717850c26c9cd0d89d";
    // SHA-1 of no bytes is da39a3ee...; its first byte goes.
    QTest::newRow("empty") << ""
                           << "39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("null") << QString() << "39a3ee5e6b4b0d3255bfef95601890afd80709";
}

void TestSha1::knownDigests() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString digest = Sha1::GetSha1(text);
    QCOMPARE(digest, expected);
    QCOMPARE(digest.size(), 38);
}

void TestSha1::hashedLengthCountsUtf16Units() {
    // "a中" is 2 UTF-16 units but 4 UTF-8 bytes: only "a" and the first byte of "中" are hashed.
    const QString text = QStringLiteral("a中");
    const QByteArray hashed = text.toUtf8().left(2);
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(hashed, QCryptographicHash::Sha1).mid(1).toHex());
    QCOMPARE(Sha1::GetSha1(text), expected);
}

QTEST_GUILESS_MAIN(TestSha1)
#include "tst_sha1.moc"
