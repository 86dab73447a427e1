#pragma once

#include "store/CodeRecord.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// One page of the scan records screen: the day sections (newest first), each with its records, laid out as
// one flat list of rows: a section's header row, then its records unless the section is collapsed.
// The collapsed flags ("0" expanded, "1" collapsed, one per section position) live as long as the model:
// every setDays() appends a "0" per section, so a position keeps its state across reloads.
class CodeRecordDayModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { Header, Stored, Processed };
    enum Role {
        RowKindRole = Qt::UserRole + 1, // RowKind as int
        SectionRole,                    // the section of the row
        DayKeyRole,                     // header: "yyyy-MM-dd"
        RecordCountRole,                // header: the day's records, also while collapsed
        BarCodeRole,                    // stored record
        TimeRole,                       // stored record
        ProcessedRecordRole,            // processed record: its QJsonObject
    };

    struct Day {
        QString key;
        QList<CodeRecord> records;    // unsent and sent pages
        QList<QJsonObject> processed; // processed page
        int count() const { return int(records.size() + processed.size()); }
    };

    explicit CodeRecordDayModel(QObject *parent = nullptr);

    void setDays(const QList<Day> &days);
    QList<Day> days() const { return m_days; }
    int sectionCount() const { return int(m_days.size()); }
    QStringList dayKeys() const;
    // Rows shown under the section's header: none while it is collapsed.
    int rowsInSection(int section) const;

    QStringList collapsedFlags() const { return m_collapsed; }
    bool isCollapsed(int section) const;
    void toggleSection(int section); // a header tap

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        int section;
        int record; // -1 for the header
    };
    void layoutRows();

    QList<Day> m_days;
    QStringList m_collapsed;
    QList<Row> m_rows;
};
