#include "CodeRecordDayModel.h"

CodeRecordDayModel::CodeRecordDayModel(QObject *parent)
    : QAbstractListModel(parent) {}

void CodeRecordDayModel::setDays(const QList<Day> &days) {
    beginResetModel();
    m_days = days;
    for (int i = 0; i < m_days.size(); ++i)
        m_collapsed << QStringLiteral("0");
    layoutRows();
    endResetModel();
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
    if (section < 0 || section >= m_days.size() || isCollapsed(section))
        return 0;
    return m_days.at(section).count();
}

void CodeRecordDayModel::toggleSection(int section) {
    if (section < 0 || section >= m_collapsed.size())
        return;
    beginResetModel();
    m_collapsed[section] = isCollapsed(section) ? QStringLiteral("0") : QStringLiteral("1");
    layoutRows();
    endResetModel();
}

void CodeRecordDayModel::layoutRows() {
    m_rows.clear();
    for (int section = 0; section < m_days.size(); ++section) {
        m_rows.append({section, -1});
        for (int record = 0; record < rowsInSection(section); ++record)
            m_rows.append({section, record});
    }
}

int CodeRecordDayModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CodeRecordDayModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row row = m_rows.at(index.row());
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
    const CodeRecord &record = day.records.at(row.record);
    switch (role) {
    case RowKindRole:
        return int(RowKind::Stored);
    case BarCodeRole:
    case Qt::DisplayRole:
        return record.barCode;
    case TimeRole:
        return record.time;
    default:
        return {};
    }
}

Qt::ItemFlags CodeRecordDayModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
