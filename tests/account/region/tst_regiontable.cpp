/*
 * Checks the region tables bundled as resources and the lookups RegionTable builds on them. Each
 * file must use CRLF line breaks, with none after the last row and no byte-order mark. rows() must
 * return one entry per line, each with a fixed field count, a non-empty id and name, and an id
 * unique within its level. Child rows must point at existing parents, every parent must have a
 * child, and nameForId must match ids as whole texts.
 */
#include "ui/account/region/RegionTable.h"

#include <QFile>
#include <QSet>
#include <QtTest>

// The tables shipped with the app: their format and that every region's parent is present.
class TestRegionTable : public QObject {
    Q_OBJECT
private slots:
    void tablesAreWellFormed_data();
    void tablesAreWellFormed();
    void everyParentIsPresent_data();
    void everyParentIsPresent();
    void idsCompareAsWholeTexts_data();
    void idsCompareAsWholeTexts();
    void knownRegionsAreNamed();
};

void TestRegionTable::tablesAreWellFormed_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<int>("atLeastRows");
    // Provinces have an id and a name; cities and districts add a parent id as a third field. The
    // last column is a lower bound, so the test still passes as the tables grow.
    QTest::newRow("sheng") << int(RegionTable::Level::Province) << 2 << 31;
    QTest::newRow("shi") << int(RegionTable::Level::City) << 3 << 300;
    QTest::newRow("qu") << int(RegionTable::Level::District) << 3 << 2800;
}

void TestRegionTable::tablesAreWellFormed() {
    QFETCH(int, level);
    QFETCH(int, fieldCount);
    QFETCH(int, atLeastRows);
    QFile file(RegionTable::resourcePath(RegionTable::Level(level)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(!bytes.endsWith('\n') && !bytes.endsWith('\r'), "no line break after the last row");
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "no byte-order mark");
    const QString text = QString::fromUtf8(bytes);
    // Every \n must belong to a \r\n pair, so no row ends in a bare line feed.
    QCOMPARE(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));

    const QStringList rows = RegionTable::rows(RegionTable::Level(level));
    // There is one more row than line breaks: rows() keeps every line, including the last one,
    // which has no break after it.
    QCOMPARE(rows.size(), text.count(QStringLiteral("\r\n")) + 1);
    QVERIFY(rows.size() >= atLeastRows);
    QSet<QString> ids;
    for (const QString &row : rows) {
        const QStringList fields = row.split(QLatin1Char(','));
        QVERIFY2(fields.size() == fieldCount, qPrintable(row));
        QVERIFY2(!fields.at(0).isEmpty() && !fields.at(1).isEmpty(), qPrintable(row));
        QVERIFY2(!ids.contains(fields.at(0)), qPrintable(QStringLiteral("duplicate id in ") + row));
        ids.insert(fields.at(0));
    }
}

void TestRegionTable::everyParentIsPresent_data() {
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("parent");
    QTest::newRow("cities in provinces")
        << int(RegionTable::Level::City) << int(RegionTable::Level::Province);
    QTest::newRow("districts in cities")
        << int(RegionTable::Level::District) << int(RegionTable::Level::City);
}

void TestRegionTable::everyParentIsPresent() {
    QFETCH(int, child);
    QFETCH(int, parent);
    QSet<QString> parentIds;
    for (const QString &row : RegionTable::rows(RegionTable::Level(parent)))
        parentIds.insert(RegionTable::field(row, 0));
    QSet<QString> parentsWithChildren;
    for (const QString &row : RegionTable::rows(RegionTable::Level(child))) {
        const QString parentId = RegionTable::field(row, 2);
        // Field 2 of a child row is its parent's id, which must exist at the level above.
        QVERIFY2(parentIds.contains(parentId), qPrintable(row));
        parentsWithChildren.insert(parentId);
    }
    // Every collected id is already known to be a parent id, so equal sizes mean each parent has
    // at least one child.
    QCOMPARE(parentsWithChildren.size(), parentIds.size()); // no parent without a child to choose
}

void TestRegionTable::idsCompareAsWholeTexts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("shorter id listed after a longer one") << "1"
                                                          << "Short";
    QTest::newRow("longer id") << "11"
                               << "Long";
    QTest::newRow("prefix of nothing") << "110"
                                       << "";
    QTest::newRow("empty id") << ""
                              << "";
}

void TestRegionTable::idsCompareAsWholeTexts() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    // "11" is listed before "1", so a lookup by prefix would return "Long" for "1"; an exact match
    // returns "Short".
    const QStringList rows = RegionTable::splitRows(QStringLiteral("11,Long\r\n1,Short\r\n2,Other"));
    // An unknown id, the empty one included, yields an empty name.
    QCOMPARE(RegionTable::nameForId(rows, id), name);
}

void TestRegionTable::knownRegionsAreNamed() {
    QCOMPARE(RegionTable::nameForId(RegionTable::Level::Province, "330000"), QString("浙江省"));
    QCOMPARE(RegionTable::nameForId(RegionTable::Level::City, "330100"), QString("杭州市"));
    QCOMPARE(RegionTable::nameForId(RegionTable::Level::District, "330106"), QString("西湖区"));
    // "33" starts the id of the province above but is not a whole id, so it has no name.
    QCOMPARE(RegionTable::nameForId(RegionTable::Level::Province, "33"), QString());
}

QTEST_GUILESS_MAIN(TestRegionTable)
#include "tst_regiontable.moc"
