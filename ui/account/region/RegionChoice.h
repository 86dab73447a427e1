#pragma once

#include "RegionTable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <optional>

// What a registration form knows of the chosen area, franchisee and enterprise: the region lists shown by
// the region picker, the indices of the chosen rows, the area sent with the registration, the franchisees of
// that area and the enterprises to choose from. The form owns one and wires it to its fields and pickers.
class RegionChoice {
public:
    using TableSource = std::function<QStringList(RegionTable::Level)>;

    // Which region field is being edited (the fields' tags).
    enum Field { ProvinceField = 4, CityField = 5, DistrictField = 6 };

    explicit RegionChoice(TableSource tables = &RegionTable::rows);

    // Loads the three tables, empties the other lists and puts the fixed enterprises in place.
    void initdata();

    // Builds the region picker's list when a region field begins editing. `parentText` is the text of the
    // parent field (ignored for the province), `ownText` that of the field itself. Returns the picker row to
    // select: the chosen region's when the field already holds a name, else 0 ("请选择").
    int beginEditing(Field field, const QString &parentText, const QString &ownText);

    // A picker row chosen in the region picker: the name for the field being edited, or nullopt when nothing
    // changes (row 0, a row out of range, or a row without a name, which is logged). A change forgets the
    // chosen franchisee and enterprise and the franchisee list (they belonged to the previous area).
    std::optional<QString> chooseRegion(int row);

    // Picker titles: "请选择" first, then one row per entry.
    QStringList regionTitles() const;
    QStringList franchiseeTitles() const;
    QStringList enterpriseTitles() const;

    // The area of the chosen rows ("provinceId", "cityId", "countyId"), kept as what the registration sends.
    QJsonObject buildAddress();
    QJsonObject addressDic() const { return m_addressDic; }

    // The franchisees of a "/mt/getFranchiseesByArea" reply: its "result" is the JSON text of the list; with
    // no entries the list is the placeholder "暂无专营商" (id "0") alone.
    void setFranchiseesFromReply(const QJsonValue &reply);
    void clearFranchisees(); // a failed lookup: nothing from an earlier area stays to be chosen
    std::optional<QJsonObject> chooseFranchisee(int row);

    // The three fixed enterprises, and the chosen franchisee as the fourth unless it is the placeholder.
    void rebuildEnterprises();
    std::optional<QJsonObject> chooseEnterprise(int row);
    void forgetEnterprise() { m_currentEnterprise.reset(); }

    // The province id "/mt/isFranchieseesRace" asks about: the row at proIndex (the first province before
    // a choice).
    QString raceAreaId() const;
    // The franchisee caption a "/mt/isFranchieseesRace" reply sets; nullopt leaves the caption as it is.
    static std::optional<QString> raceCaption(const QJsonValue &reply);
    static QString initialFranchiseeCaption(); // "* 意向专营商:"

    static QJsonObject placeholderFranchisee();
    static QJsonArray fixedEnterprises();

    const QStringList &proArray() const { return m_proArray; }
    const QStringList &cityArray() const { return m_cityArray; }
    const QStringList &disArray() const { return m_disArray; }
    const QStringList &dataArray() const { return m_dataArray; }
    qint64 proIndex() const { return m_proIndex; }
    qint64 cityIndex() const { return m_cityIndex; }
    qint64 disIndex() const { return m_disIndex; }
    int texttag() const { return m_texttag; }
    const QJsonArray &franchiseesArray() const { return m_franchiseesArray; }
    const QJsonArray &enterpriseArray() const { return m_enterpriseArray; }
    std::optional<QJsonObject> currentFranchisee() const { return m_currentFranchisee; }
    std::optional<QJsonObject> currentEnterprise() const { return m_currentEnterprise; }

private:
    int childList(QStringList &children, RegionTable::Level level, const QStringList &parents,
                  qint64 parentIndex, const QString &parentText, const QString &ownText, qint64 ownIndex);
    void forgetFranchiseeAndEnterprise();
    static QString rowAt(const QStringList &rows, qint64 index);

    TableSource m_tables;
    QStringList m_proArray;
    QStringList m_cityArray;
    QStringList m_disArray;
    QStringList m_dataArray;
    qint64 m_proIndex = 0;
    qint64 m_cityIndex = 0;
    qint64 m_disIndex = 0;
    int m_texttag = 0;
    QJsonObject m_addressDic;
    QJsonArray m_franchiseesArray;
    QJsonArray m_enterpriseArray;
    std::optional<QJsonObject> m_currentFranchisee;
    std::optional<QJsonObject> m_currentEnterprise;
};
