/*
 * Keeps the state behind a form's region, franchisee and enterprise pickers: the three region
 * tables, the list the region picker currently shows, the chosen index for each level, and the
 * franchisee and enterprise lists. initdata must run first, since until then the tables are empty
 * and every id comes out empty. A region edit runs beginEditing, then regionTitles for the picker,
 * then chooseRegion with the picked row. buildAddress and raceAreaId read the stored indices. The
 * franchisee path runs setFranchiseesFromReply, chooseFranchisee, rebuildEnterprises, then
 * chooseEnterprise. Picker row 0 is always the prompt, so data row n appears at picker row n+1.
 */
#include "RegionChoice.h"

#include "core/LegacyNumber.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QDebug>

namespace {

// Row 0 of every title list, which is why each row-to-entry mapping subtracts one.
const QString PickerPrompt = QStringLiteral("请选择");

QString idOf(const QJsonObject &entry) {
    return JsonText::text(entry.value(QStringLiteral("id")));
}

// Yields exactly one title per entry whatever its content, so picker row n stays paired with entry
// n-1.
QStringList titlesOf(const QJsonArray &entries) {
    QStringList titles{PickerPrompt};
    for (const QJsonValue &entry : entries)
        titles << JsonText::text(entry.toObject().value(QStringLiteral("realname")));
    return titles;
}

// Row 0 (the prompt), negative rows and rows past the end give nullopt; with 3 entries, rows 1 to
// 3 map to indices 0 to 2 and row 4 to nullopt.
std::optional<QJsonObject> entryForRow(const QJsonArray &entries, int row) {
    if (row < 1 || row > entries.size())
        return std::nullopt;
    return entries.at(row - 1).toObject();
}

} // namespace

RegionChoice::RegionChoice(TableSource tables)
    : m_tables(std::move(tables)) {}

QJsonObject RegionChoice::placeholderFranchisee() {
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("0")},
                       {QStringLiteral("realname"), QStringLiteral("暂无专营商")}};
}

QJsonArray RegionChoice::fixedEnterprises() {
    auto entry = [](const char *id, const QString &name) {
        return QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("realname"), name}};
    };
    return QJsonArray{entry("1", QStringLiteral("桐安营销")), entry("2", QStringLiteral("桐安总厂")),
                      entry("3", QStringLiteral("桐安中药"))};
}

QString RegionChoice::initialFranchiseeCaption() {
    return QStringLiteral("* 意向专营商:");
}

// Resetting every index to 0 means row 0 of each table counts as chosen until the user picks
// otherwise.
void RegionChoice::initdata() {
    m_proArray = m_tables(RegionTable::Level::Province);
    m_cityArray = m_tables(RegionTable::Level::City);
    m_disArray = m_tables(RegionTable::Level::District);
    m_dataArray.clear();
    m_franchiseesArray = QJsonArray();
    m_enterpriseArray = QJsonArray();
    m_addressDic = QJsonObject();
    m_proIndex = m_cityIndex = m_disIndex = 0;
    m_currentFranchisee.reset();
    m_currentEnterprise.reset();
    m_enterpriseArray = fixedEnterprises();
}

// An out-of-range index gives an empty row, which field() turns into an empty id; an empty city
// list therefore yields cityId "".
QString RegionChoice::rowAt(const QStringList &rows, qint64 index) {
    return index >= 0 && index < rows.size() ? rows.at(index) : QString();
}

// The province list is always the whole table, while city and district lists are filtered by their
// parent. The returned row is the index plus one because row 0 is the prompt, and an empty ownText
// selects the prompt.
int RegionChoice::beginEditing(Field field, const QString &parentText, const QString &ownText) {
    m_texttag = field;
    switch (field) {
    case ProvinceField:
        m_dataArray = m_proArray;
        return ownText.isEmpty() ? 0 : int(m_proIndex) + 1;
    case CityField:
        return childList(m_cityArray, RegionTable::Level::City, m_proArray, m_proIndex, parentText, ownText,
                         m_cityIndex);
    case DistrictField:
        // Districts are handled after the switch.
        break;
    }
    return childList(m_disArray, RegionTable::Level::District, m_cityArray, m_cityIndex, parentText, ownText,
                     m_disIndex);
}

// Keeps the rows whose field 2 equals the id of the parent's chosen row. The result is stored both
// as the picker list and as children, so a later index into children matches what the picker
// showed. With an empty parentText the picker list stays empty and children keeps its earlier
// content, so editing the city before any province shows only the prompt.
int RegionChoice::childList(QStringList &children, RegionTable::Level level, const QStringList &parents,
                            qint64 parentIndex, const QString &parentText, const QString &ownText,
                            qint64 ownIndex) {
    m_dataArray.clear();
    if (!parentText.isEmpty()) {
        const QStringList table = m_tables(level);
        const QString parentId = RegionTable::field(rowAt(parents, parentIndex), 0);
        for (const QString &row : table) {
            if (RegionTable::field(row, 2) == parentId)
                m_dataArray << row;
        }
        children = m_dataArray;
    }
    return ownText.isEmpty() ? 0 : int(ownIndex) + 1;
}

// The stored index points into the list the picker showed, which for cities and districts is the
// filtered list childList also copied into m_cityArray or m_disArray. Choosing a parent resets the
// child indices to 0 because the old ones pointed into the previous parent's list.
std::optional<QString> RegionChoice::chooseRegion(int row) {
    if (row < 1 || row > m_dataArray.size())
        return std::nullopt;
    const QString name = RegionTable::field(m_dataArray.at(row - 1), 1);
    if (name.isEmpty()) {
        qWarning().noquote() << QStringLiteral("region row without a name: %1").arg(m_dataArray.at(row - 1));
        return std::nullopt;
    }
    switch (m_texttag) {
    case ProvinceField:
        m_proIndex = row - 1;
        m_cityIndex = 0;
        m_disIndex = 0;
        break;
    case CityField:
        m_cityIndex = row - 1;
        m_disIndex = 0;
        break;
    case DistrictField:
        m_disIndex = row - 1;
        break;
    // m_texttag is 0 until beginEditing runs, so a choice made before any editing changes nothing.
    default:
        return std::nullopt;
    }
    forgetFranchiseeAndEnterprise();
    m_franchiseesArray = QJsonArray();
    return name;
}

void RegionChoice::forgetFranchiseeAndEnterprise() {
    m_currentFranchisee.reset();
    m_currentEnterprise.reset();
}

QStringList RegionChoice::regionTitles() const {
    QStringList titles{PickerPrompt};
    for (const QString &row : m_dataArray)
        titles << RegionTable::field(row, 1);
    return titles;
}

QStringList RegionChoice::franchiseeTitles() const {
    return titlesOf(m_franchiseesArray);
}

QStringList RegionChoice::enterpriseTitles() const {
    return titlesOf(m_enterpriseArray);
}

// Uses the indices as they stand, so an unchosen level contributes row 0 of its current list;
// right after initdata, cityId is the first row of the whole city table.
QJsonObject RegionChoice::buildAddress() {
    m_addressDic = QJsonObject{
        {QStringLiteral("provinceId"), RegionTable::field(rowAt(m_proArray, m_proIndex), 0)},
        {QStringLiteral("cityId"), RegionTable::field(rowAt(m_cityArray, m_cityIndex), 0)},
        {QStringLiteral("countyId"), RegionTable::field(rowAt(m_disArray, m_disIndex), 0)},
    };
    return m_addressDic;
}

// A non-string result, text that does not parse, or an empty list all leave entries empty and so
// produce the placeholder alone. Non-object entries are dropped, so a list holding only
// non-objects ends up empty, without the placeholder.
void RegionChoice::setFranchiseesFromReply(const QJsonValue &reply) {
    m_franchiseesArray = QJsonArray();
    const QJsonValue result = reply.toObject().value(QStringLiteral("result"));
    const QJsonValue parsed =
        result.isString() ? Utils::MutableArrayWithJsonString(result.toString()) : QJsonValue();
    const QJsonArray entries = parsed.toArray();
    if (entries.isEmpty())
        m_franchiseesArray.append(placeholderFranchisee());
    for (const QJsonValue &entry : entries) {
        if (entry.isObject())
            m_franchiseesArray.append(entry);
    }
}

void RegionChoice::clearFranchisees() {
    m_franchiseesArray = QJsonArray();
}

// An out-of-range row leaves the earlier choice in place.
std::optional<QJsonObject> RegionChoice::chooseFranchisee(int row) {
    const auto entry = entryForRow(m_franchiseesArray, row);
    if (entry)
        m_currentFranchisee = entry;
    return entry;
}

// Rebuilds from the fixed list each time, so repeated calls never duplicate the franchisee. The
// list ends with 3 or 4 rows, because the placeholder (id "0") is never appended.
void RegionChoice::rebuildEnterprises() {
    m_enterpriseArray = fixedEnterprises();
    if (m_currentFranchisee && idOf(*m_currentFranchisee) != QLatin1String("0"))
        m_enterpriseArray.append(*m_currentFranchisee);
}

std::optional<QJsonObject> RegionChoice::chooseEnterprise(int row) {
    const auto entry = entryForRow(m_enterpriseArray, row);
    if (entry)
        m_currentEnterprise = entry;
    return entry;
}

QString RegionChoice::raceAreaId() const {
    return RegionTable::field(rowAt(m_proArray, m_proIndex), 0);
}

std::optional<QString> RegionChoice::raceCaption(const QJsonValue &reply) {
    // A missing or non-numeric result reads as 0.
    const int race = LegacyNumber::intValue(reply.toObject().value(QStringLiteral("result")).toVariant());
    // Only 1 and 0 choose a caption; any other number returns nullopt.
    if (race == 1)
        return QStringLiteral("* 所属专营商:");
    if (race == 0)
        return initialFranchiseeCaption();
    return std::nullopt;
}
