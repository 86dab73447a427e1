/*
 * Exercises RegionChoice against a small injected region table, driving it as the form does.
 * beginEditing names the field, the text of its parent field and its own text, and chooseRegion
 * then takes a picker row, where row 0 is the prompt. A choice at one level filters and resets the
 * levels below it, and a region change also drops the franchisee and enterprise choices.
 * Franchisee lists arrive as JSON text inside a reply's "result" value, and the enterprise list is
 * rebuilt from fixed entries plus the chosen franchisee.
 */
#include "ui/account/region/RegionChoice.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Two provinces, three cities, four districts; "1" is a prefix of "11" at every level.
QStringList fixture(RegionTable::Level level) {
    // Rows go through splitRows as the real tables do; the ids reuse "1" and "11" at each level so
    // that any prefix match on a parent id would show up as an extra child.
    switch (level) {
    case RegionTable::Level::Province:
        return RegionTable::splitRows("11,Eleven\r\n1,One");
    case RegionTable::Level::City:
        return RegionTable::splitRows("111,City A,11\r\n1,City B,1\r\n112,City C,11");
    case RegionTable::Level::District:
        break;
    }
    return RegionTable::splitRows("1111,District A1,111\r\n1121,District C1,112\r\n11,District B1,1\r\n"
                                  "1122,District C2,112\r\n1123,,112");
}

// An undefined value leaves out the "result" key entirely, which gives the "missing" rows of the
// data tables.
QJsonObject franchiseeReply(const QJsonValue &result) {
    QJsonObject reply;
    if (!result.isUndefined())
        reply.insert("result", result);
    return reply;
}

// The reply carries the franchisee list as a string, so lists are passed as compact JSON text; a
// bare array is rejected (see "a list, not as text").
QString listText(const QJsonArray &list) {
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace

class TestRegionChoice : public QObject {
    Q_OBJECT
private slots:
    void init();

    void cityBeforeAProvinceOffersOnlyThePrompt();
    void childListsFollowTheChosenParentExactly();
    void anotherProvinceEmptiesTheLowerLevels();
    void pickerReopensOnTheChosenRow();
    void promptAndNamelessRowsChangeNothing();

    void franchiseesOfAReply_data();
    void franchiseesOfAReply();
    void enterprisesOfferAChosenFranchisee_data();
    void enterprisesOfferAChosenFranchisee();
    void regionChangeForgetsFranchiseesAndEnterprise();
    void addressIsTheChosenRows();

    void raceCaption_data();
    void raceCaption();

private:
    void choose(RegionChoice::Field field, const QString &parentText, const QString &ownText, int row);
    // RegionChoice reads its rows through the given function, so these tests see only the fixture
    // and never the bundled tables.
    RegionChoice m_choice{&fixture};
};

void TestRegionChoice::init() {
    // QtTest reuses one test object for every function, so the choice is replaced here to drop
    // selections left by the previous test.
    m_choice = RegionChoice(&fixture);
    m_choice.initdata();
}

void TestRegionChoice::choose(RegionChoice::Field field, const QString &parentText, const QString &ownText,
                              int row) {
    m_choice.beginEditing(field, parentText, ownText);
    // Choosing fails on the prompt, on a nameless row and past the end, so a failure here means
    // the row number passed in is wrong.
    QVERIFY(m_choice.chooseRegion(row).has_value());
}

void TestRegionChoice::cityBeforeAProvinceOffersOnlyThePrompt() {
    QCOMPARE(m_choice.beginEditing(RegionChoice::CityField, QString(), QString()), 0);
    QCOMPARE(m_choice.regionTitles(), QStringList{"请选择"});
    QCOMPARE(m_choice.texttag(), 5);
    // Before any franchisee is chosen, the enterprise list holds the prompt and three fixed
    // entries.
    QCOMPARE(m_choice.enterpriseTitles(), (QStringList{"请选择", "桐安营销", "桐安总厂", "桐安中药"}));
}

void TestRegionChoice::childListsFollowTheChosenParentExactly() {
    choose(RegionChoice::ProvinceField, {}, {}, 1); // "11"
    m_choice.beginEditing(RegionChoice::CityField, "Eleven", {});
    // Only cities whose parent field equals "11" are listed; City B, with parent "1", is left out
    // although "11" starts with "1".
    QCOMPARE(m_choice.regionTitles(), (QStringList{"请选择", "City A", "City C"}));
    QVERIFY(m_choice.chooseRegion(2).has_value()); // "112"
    m_choice.beginEditing(RegionChoice::DistrictField, "City C", {});
    // The nameless district "1123" is still listed, as an empty title at row 3.
    QCOMPARE(m_choice.regionTitles(), (QStringList{"请选择", "District C1", "District C2", ""}));

    // The third argument is the field's current text, so this is the user changing the province
    // from "Eleven" to row 2, "One".
    choose(RegionChoice::ProvinceField, {}, "Eleven", 2); // "1": only its own city, not those of "11"
    m_choice.beginEditing(RegionChoice::CityField, "One", {});
    QCOMPARE(m_choice.regionTitles(), (QStringList{"请选择", "City B"}));
}

void TestRegionChoice::anotherProvinceEmptiesTheLowerLevels() {
    choose(RegionChoice::ProvinceField, {}, {}, 1);
    choose(RegionChoice::CityField, "Eleven", {}, 2);
    choose(RegionChoice::DistrictField, "City C", {}, 2);
    // Picker row 2 (District C2) gives index 1: the prompt row is not counted in disIndex.
    QCOMPARE(m_choice.disIndex(), 1);
    choose(RegionChoice::ProvinceField, {}, "Eleven", 2);
    QCOMPARE(m_choice.cityIndex(), 0);
    QCOMPARE(m_choice.disIndex(), 0);
    // The form has emptied the city field: the district list is empty until a city of "1" is chosen.
    m_choice.beginEditing(RegionChoice::DistrictField, QString(), QString());
    QCOMPARE(m_choice.regionTitles(), QStringList{"请选择"});
}

void TestRegionChoice::pickerReopensOnTheChosenRow() {
    choose(RegionChoice::ProvinceField, {}, {}, 2);
    // With the field showing "One", the picker reopens on its row, 2; the city field is still
    // empty, so its picker opens on the prompt.
    QCOMPARE(m_choice.beginEditing(RegionChoice::ProvinceField, {}, "One"), 2);
    QCOMPARE(m_choice.beginEditing(RegionChoice::CityField, "One", {}), 0);
}

void TestRegionChoice::promptAndNamelessRowsChangeNothing() {
    choose(RegionChoice::ProvinceField, {}, {}, 1);
    choose(RegionChoice::CityField, "Eleven", {}, 2);
    m_choice.beginEditing(RegionChoice::DistrictField, "City C", {});
    // Row 0 is the prompt and row 5 lies past the prompt and three districts; none of the three
    // calls moves disIndex off 0.
    QVERIFY(!m_choice.chooseRegion(0));
    QVERIFY(!m_choice.chooseRegion(4)); // "1123" has no name: logged, the field stays empty
    QVERIFY(!m_choice.chooseRegion(5));
    QCOMPARE(m_choice.disIndex(), 0);
}

void TestRegionChoice::franchiseesOfAReply_data() {
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<QStringList>("titles");
    const QJsonArray two{QJsonObject{{"id", 31}, {"realname", "华东医药"}},
                         QJsonObject{{"id", "32"}, {"realname", "南方医药"}}};
    // Every rejected reply yields the prompt plus a single placeholder row.
    const QStringList none{"请选择", "暂无专营商"};
    QTest::newRow("two") << QJsonValue(listText(two)) << QStringList{"请选择", "华东医药", "南方医药"};
    QTest::newRow("empty list") << QJsonValue("[]") << none;
    QTest::newRow("not JSON") << QJsonValue("fail") << none;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << none;
    QTest::newRow("a list, not as text") << QJsonValue(two) << none;
}

void TestRegionChoice::franchiseesOfAReply() {
    QFETCH(QJsonValue, result);
    QFETCH(QStringList, titles);
    m_choice.setFranchiseesFromReply(franchiseeReply(result));
    QCOMPARE(m_choice.franchiseeTitles(), titles);
    // Only the placeholder lists have two titles; their row 1 is a franchisee object whose id
    // reads as "0".
    if (titles.size() == 2) {
        const auto chosen = m_choice.chooseFranchisee(1);
        QVERIFY(chosen.has_value());
        QCOMPARE(chosen->value("id").toString(), QString("0"));
    }
}

void TestRegionChoice::enterprisesOfferAChosenFranchisee_data() {
    QTest::addColumn<QString>("franchisees");
    QTest::addColumn<QStringList>("titles");
    const QStringList fixed{"请选择", "桐安营销", "桐安总厂", "桐安中药"};
    QTest::newRow("placeholder") << "[]" << fixed;
    // The chosen franchisee is appended after the fixed four entries, whether its id is a number
    // or text.
    QTest::newRow("numeric id") << R"([{"id":31,"realname":"华东医药"}])" << fixed + QStringList{"华东医药"};
    QTest::newRow("text id") << R"([{"id":"32","realname":"南方医药"}])" << fixed + QStringList{"南方医药"};
    // A numeric id of 0, like the placeholder's "0", is not appended.
    QTest::newRow("numeric zero") << R"([{"id":0,"realname":"零"}])" << fixed;
}

void TestRegionChoice::enterprisesOfferAChosenFranchisee() {
    QFETCH(QString, franchisees);
    QFETCH(QStringList, titles);
    m_choice.setFranchiseesFromReply(franchiseeReply(franchisees));
    QVERIFY(m_choice.chooseFranchisee(1));
    m_choice.rebuildEnterprises();
    QCOMPARE(m_choice.enterpriseTitles(), titles);
    m_choice.rebuildEnterprises(); // rebuilt, not appended to
    QCOMPARE(m_choice.enterpriseTitles(), titles);
}

void TestRegionChoice::regionChangeForgetsFranchiseesAndEnterprise() {
    choose(RegionChoice::ProvinceField, {}, {}, 1);
    m_choice.setFranchiseesFromReply(franchiseeReply(R"([{"id":"31","realname":"华东医药"}])"));
    QVERIFY(m_choice.chooseFranchisee(1));
    m_choice.rebuildEnterprises();
    // Row 4 is the franchisee appended after the prompt and the three fixed entries; row 5 is past
    // the end.
    QVERIFY(m_choice.chooseEnterprise(4));
    QVERIFY(!m_choice.chooseEnterprise(5));

    // Choosing a city counts as a region change: the chosen franchisee and enterprise are cleared
    // and the list keeps only the prompt.
    choose(RegionChoice::CityField, "Eleven", {}, 1);
    QVERIFY(!m_choice.currentFranchisee());
    QVERIFY(!m_choice.currentEnterprise());
    QCOMPARE(m_choice.franchiseeTitles(), QStringList{"请选择"}); // nothing of the old area left to pick

    m_choice.setFranchiseesFromReply(franchiseeReply("[]"));
    // After clearFranchisees, the list is just the prompt, without the placeholder row that the
    // empty reply had left.
    m_choice.clearFranchisees(); // a failed lookup
    QCOMPARE(m_choice.franchiseeTitles(), QStringList{"请选择"});
}

void TestRegionChoice::addressIsTheChosenRows() {
    // Before any choice, the id comes from the first province row, "11".
    QCOMPARE(m_choice.raceAreaId(), QString("11")); // the first province before a choice
    choose(RegionChoice::ProvinceField, {}, {}, 1);
    choose(RegionChoice::CityField, "Eleven", {}, 2);
    choose(RegionChoice::DistrictField, "City C", {}, 2);
    // Rows 1, 2, 2 at the three levels give province "11", City C "112" and District C2 "1122".
    const QJsonObject address{{"provinceId", "11"}, {"cityId", "112"}, {"countyId", "1122"}};
    QCOMPARE(m_choice.buildAddress(), address);
    QCOMPARE(m_choice.addressDic(), address);
    choose(RegionChoice::ProvinceField, {}, "Eleven", 2);
    // After province "1" is chosen and the lower levels are reset, the id is "1".
    QCOMPARE(m_choice.raceAreaId(), QString("1"));
}

void TestRegionChoice::raceCaption_data() {
    QTest::addColumn<QJsonValue>("result");
    QTest::addColumn<QString>("caption"); // empty: unchanged
    // A result of 1, as a number or as text, gives one caption; 0, other text or no result gives
    // the other; any other number gives none, read below as an empty string.
    QTest::newRow("1") << QJsonValue(1) << "* 所属专营商:";
    QTest::newRow("text 1") << QJsonValue("1") << "* 所属专营商:";
    QTest::newRow("0") << QJsonValue(0) << "* 意向专营商:";
    QTest::newRow("fail") << QJsonValue("fail") << "* 意向专营商:";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "* 意向专营商:";
    QTest::newRow("2") << QJsonValue(2) << "";
}

void TestRegionChoice::raceCaption() {
    QFETCH(QJsonValue, result);
    QFETCH(QString, caption);
    QCOMPARE(RegionChoice::raceCaption(franchiseeReply(result)).value_or(QString()), caption);
}

QTEST_GUILESS_MAIN(TestRegionChoice)
#include "tst_regionchoice.moc"
