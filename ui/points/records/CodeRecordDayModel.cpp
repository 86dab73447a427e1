#include "CodeRecordDayModel.h"

#include <algorithm>

namespace {
// Records asked for at a time beyond the one a row needs: a screen and a half of rows.
constexpr int RecordsAhead = 200;
} // namespace

CodeRecordDayModel::CodeRecordDayModel(QObject *parent)
    : QAbstractListModel(parent) {}

void CodeRecordDayModel::setDays(const QList<Day> &days) {
    beginResetModel();
    m_days = days;
    ++m_generation;
    m_asked.clear();
    for (const Day &day : std::as_const(m_days))
        m_asked << int(day.records.size());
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

void CodeRecordDayModel::appendRecords(int generation, int section, const QList<CodeRecord> &records) {
    if (generation != m_generation || section < 0 || section >= m_days.size() || records.isEmpty())
        return;
    Day &day = m_days[section];
    const int from = int(day.records.size());
    day.records.append(records);
    m_asked[section] = std::max(m_asked.at(section), int(day.records.size()));
    if (m_shownRows.at(section) == 0)
        return;
    const int to = std::min(int(day.records.size()), day.count()) - 1;
    if (to < from)
        return;
    const int first = firstRowOf(section) + 1;
    emit dataChanged(index(first + from), index(first + to));
}

void CodeRecordDayModel::toggleSection(int section) {
    if (section < 0 || section >= m_collapsed.size())
        return;
    beginResetModel();
    m_collapsed[section] = isCollapsed(section) ? QStringLiteral("0") : QStringLiteral("1");
    countRows();
    endResetModel();
}

// Seven sections at most: the row is found by walking them.
CodeRecordDayModel::Row CodeRecordDayModel::rowAt(int row) const {
    for (int section = 0; section < m_shownRows.size() && row >= 0; ++section) {
        if (row == 0)
            return {section, -1};
        const int records = m_shownRows.at(section);
        if (row <= records)
            return {section, row - 1};
        row -= records + 1;
    }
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
    const int from = m_asked.at(section);
    const int to = std::min(day.count(), record + 1 + RecordsAhead);
    m_asked[section] = to;
    emit recordsWanted(m_generation, section, from, to);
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
    if (row.record >= day.records.size()) {
        askForRecords(row.section, row.record);
        return QString();
    }
    const CodeRecord &record = day.records.at(row.record);
    return role == TimeRole ? record.time : record.barCode;
}

Qt::ItemFlags CodeRecordDayModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
