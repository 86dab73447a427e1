/*
 * Flattens day sections into a list model and fills the days of stored records lazily. setDays
 * resets everything and raises the generation. countRows caches the rows shown per section and
 * their total, which rowAt walks to map a flat row to a section and record. When data() meets an
 * unread stored record, askForRecords emits recordsWanted in bounded chunks. The answer returns
 * through appendRecords, which checks the generation and continuity before keeping the read and
 * emitting dataChanged for rows that are shown.
 */
#include "CodeRecordDayModel.h"

#include <algorithm>

namespace {
// Records asked for at a time beyond the one a row needs: a screen and a half of rows.
constexpr int RecordsAhead = 200;
// The most records one read brings: a row far down a long day (End) has the records on the way read in
// steps, each taken in by the screen in well under a frame.
constexpr int LongestRead = 5000;
} // namespace

CodeRecordDayModel::CodeRecordDayModel(QObject *parent)
    : QAbstractListModel(parent) {}

void CodeRecordDayModel::setDays(const QList<Day> &days) {
    beginResetModel();
    m_days = days;
    // Raising the generation makes appendRecords drop any replies still on their way for the
    // previous days.
    ++m_generation;
    m_asked.clear();
    m_read.clear();
    for (const Day &day : std::as_const(m_days)) {
        ReadRecords read;
        if (!day.records.isEmpty()) {
            // The records a day came with become read 0 at start 0, and m_asked starts at held, so
            // asking resumes right after them.
            read.reads << day.records;
            read.starts << 0;
        }
        read.held = int(day.records.size());
        m_read << read;
        m_asked << read.held;
    }
    for (int i = 0; i < m_days.size(); ++i)
        m_collapsed << QStringLiteral("0");
    countRows();
    endResetModel();
}

// The rows under each header, kept apart from the flags: a list of 300,000 records asks for them at every row
// it lays out.
void CodeRecordDayModel::countRows() {
    m_shownRows.clear();
    m_rowCount = 0;
    for (int section = 0; section < m_days.size(); ++section) {
        const int rows = isCollapsed(section) ? 0 : m_days.at(section).count();
        m_shownRows << rows;
        // A section always contributes its header row: sections of 3 expanded and 5 collapsed
        // records give shownRows [3, 0] and 5 rows.
        m_rowCount += 1 + rows;
    }
}

QStringList CodeRecordDayModel::dayKeys() const {
    QStringList keys;
    for (const Day &day : m_days)
        keys << day.key;
    return keys;
}

bool CodeRecordDayModel::isCollapsed(int section) const {
    return section >= 0 && section < m_collapsed.size() && m_collapsed.at(section) == QStringLiteral("1");
}

int CodeRecordDayModel::rowsInSection(int section) const {
    return m_shownRows.value(section, 0);
}

void CodeRecordDayModel::appendRecords(int generation, int section, int from, int to,
                                       const QList<CodeRecord> &records) {
    if (generation != m_generation || section < 0 || section >= m_days.size())
        return;
    ReadRecords &read = m_read[section];
    // A read that does not start exactly where the held records end is dropped, whether it is a
    // duplicate or out of order.
    if (from != read.held)
        return;
    if (!records.isEmpty()) {
        read.reads << records;
        read.starts << from;
        read.held += int(records.size());
    }
    // A short read lowers m_asked to held, so the next data() call on a row past held asks again
    // from there.
    if (records.size() < to - from)
        m_asked[section] = read.held;
    // A collapsed section keeps the records but has no rows to refresh.
    if (records.isEmpty() || m_shownRows.at(section) == 0)
        return;
    // For example, with from 200 and held now 400, rows header+201 through header+400 are
    // refreshed, with last clamped to the day's count.
    const int last = std::min(read.held, m_days.at(section).count()) - 1;
    if (last < from)
        return;
    const int first = firstRowOf(section) + 1;
    emit dataChanged(index(first + from), index(first + last));
}

const CodeRecord &CodeRecordDayModel::ReadRecords::at(int record) const {
    // upper_bound finds the first read starting after the record, and the read before it holds the
    // record. With starts [0, 50, 250], record 120 is in read 1 at offset 70. The caller must pass
    // record < held.
    const int read = int(std::upper_bound(starts.cbegin(), starts.cend(), record) - starts.cbegin()) - 1;
    return reads.at(read).at(record - starts.at(read));
}

void CodeRecordDayModel::toggleSection(int section) {
    if (section < 0 || section >= m_collapsed.size())
        return;
    beginResetModel();
    // The whole model is reset because a toggle shifts the rows of every later section.
    m_collapsed[section] = isCollapsed(section) ? QStringLiteral("0") : QStringLiteral("1");
    countRows();
    endResetModel();
}

// Seven sections at most: the row is found by walking them.
CodeRecordDayModel::Row CodeRecordDayModel::rowAt(int row) const {
    // With shownRows [2, 0, 3], flat row 4 steps past section 0 (row 1 remains), then section 1's
    // lone header (row 0 remains), and ends on section 2's header.
    for (int section = 0; section < m_shownRows.size() && row >= 0; ++section) {
        if (row == 0)
            return {section, -1};
        const int records = m_shownRows.at(section);
        if (row <= records)
            return {section, row - 1};
        row -= records + 1;
    }
    // A row past the end gives section -1, which data() answers with an empty variant.
    return {};
}

int CodeRecordDayModel::firstRowOf(int section) const {
    int row = 0;
    for (int before = 0; before < section; ++before)
        row += 1 + rowsInSection(before);
    return row;
}

int CodeRecordDayModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

void CodeRecordDayModel::askForRecords(int section, int record) const {
    const Day &day = m_days.at(section);
    if (record < m_asked.at(section))
        return;
    // With 100 asked and a day of 10000, record 150 asks for 100..351 in one signal. Record 9000
    // asks for 100..5100, then 5100..9201.
    const int to = std::min(day.count(), record + 1 + RecordsAhead);
    const int first = m_asked.at(section);
    // m_asked is raised before emitting, so a reply delivered during the emit that comes back
    // short can lower it without being overwritten.
    m_asked[section] = to;
    for (int from = first; from < to; from += LongestRead)
        emit recordsWanted(m_generation, section, from, std::min(to, from + LongestRead));
}

QVariant CodeRecordDayModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const Row row = rowAt(index.row());
    if (row.section < 0)
        return {};
    const Day &day = m_days.at(row.section);
    if (role == SectionRole)
        return row.section;
    if (row.record < 0) {
        switch (role) {
        case RowKindRole:
            return int(RowKind::Header);
        case DayKeyRole:
        case Qt::DisplayRole:
            return day.key;
        case RecordCountRole:
            return day.count();
        default:
            return {};
        }
    }
    // A processed day holds all its records from the start and never asks for more.
    if (!day.processed.isEmpty()) {
        if (role == RowKindRole)
            return int(RowKind::Processed);
        if (role == ProcessedRecordRole)
            return day.processed.at(row.record);
        return {};
    }
    if (role == RowKindRole)
        return int(RowKind::Stored);
    if (role != BarCodeRole && role != TimeRole && role != Qt::DisplayRole)
        return {};
    const ReadRecords &read = m_read.at(row.section);
    if (row.record >= read.held) {
        askForRecords(row.section, row.record);
        // An unread stored row shows an empty string until appendRecords fills it and emits
        // dataChanged.
        return QString();
    }
    const CodeRecord &record = read.at(row.record);
    return role == TimeRole ? record.time : record.barCode;
}

Qt::ItemFlags CodeRecordDayModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
