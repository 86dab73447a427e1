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
// A day of stored records may come with its count and only its first records: a row further down asks for
// the records down to it (recordsWanted, in reads of a bounded size, so that taking each read in costs the
// screen little however far the row lies) and shows empty until they are appended.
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
        QList<CodeRecord> records;    // unsent and sent pages: the first ones read, in the order stored
        QList<QJsonObject> processed; // processed page
        int stored = -1;              // the day's stored records when more are stored than read; else -1
        int count() const { return stored >= 0 ? stored : int(records.size() + processed.size()); }
    };

    explicit CodeRecordDayModel(QObject *parent = nullptr);

    void setDays(const QList<Day> &days);
    QList<Day> days() const { return m_days; }
    int sectionCount() const { return int(m_days.size()); }
    QStringList dayKeys() const;
    // Rows shown under the section's header: none while it is collapsed.
    int rowsInSection(int section) const;
    // The records read for the section's day from record `from` up to `to` (as asked): appended when they
    // follow those it holds. Ignored when the days were set anew since they were asked for (another
    // generation), or when an earlier read came back short (the file was held): its rows, and the ones
    // after them, are asked for again as they show.
    void appendRecords(int generation, int section, int from, int to, const QList<CodeRecord> &records);
    int generation() const { return m_generation; }
    // The records the section's day holds so far, from its first one on (those it came with included).
    int recordsRead(int section) const {
        return section >= 0 && section < m_read.size() ? m_read.at(section).held : 0;
    }

    QStringList collapsedFlags() const { return m_collapsed; }
    bool isCollapsed(int section) const;
    void toggleSection(int section); // a header tap

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A row asked for a record of the section not read yet: the day's records from `from` (the number the
    // section holds) up to `to` are wanted. Asked once for each stretch.
    void recordsWanted(int generation, int section, int from, int to) const;

private:
    struct Row {
        int section = -1;
        int record = -1; // -1 for the header
    };
    Row rowAt(int row) const;
    int firstRowOf(int section) const;
    void askForRecords(int section, int record) const;
    void countRows();

    // The records of a section's day read so far, each read kept as it came (the first ones the day came
    // with, then every read of more rows), so that taking a read in costs what it holds, not the day.
    struct ReadRecords {
        QList<QList<CodeRecord>> reads;
        QList<int> starts; // the record each read starts at
        int held = 0;
        const CodeRecord &at(int record) const;
    };

    QList<Day> m_days;
    QList<ReadRecords> m_read;
    QStringList m_collapsed;
    QList<int> m_shownRows; // per section: the rows under its header
    int m_rowCount = 0;
    int m_generation = 0;
    mutable QList<int> m_asked; // per section: the records asked for so far
};
