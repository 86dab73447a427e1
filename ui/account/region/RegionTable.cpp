/*
 * Reads each bundled region CSV on its first request, caches the split rows per level in a
 * function-local static hash, and answers field and id-to-name lookups on the whole row texts.
 */
#include "RegionTable.h"

#include <QDebug>
#include <QFile>
#include <QHash>

QString RegionTable::resourcePath(Level level) {
    switch (level) {
    case Level::Province:
        return QStringLiteral(":/regions/sheng.csv");
    case Level::City:
        return QStringLiteral(":/regions/shi.csv");
    case Level::District:
        break;
    }
    return QStringLiteral(":/regions/qu.csv");
}

QStringList RegionTable::rows(Level level) {
    // A failed open is not cached, so each later call opens the file again and logs again.
    static QHash<int, QStringList> cache;
    const int key = int(level);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QFile file(resourcePath(level));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("region table %1 missing").arg(resourcePath(level));
        return {};
    }
    const QStringList table = splitRows(QString::fromUtf8(file.readAll()));
    cache.insert(key, table);
    return table;
}

QStringList RegionTable::splitRows(const QString &text) {
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString RegionTable::field(const QString &row, int index) {
    // Splits the whole row on every call without quoting, so a comma inside a name shifts every
    // later field.
    const QStringList fields = row.split(QLatin1Char(','));
    return index >= 0 && index < fields.size() ? fields.at(index) : QString();
}

QString RegionTable::nameForId(const QStringList &rows, const QString &id) {
    if (id.isEmpty())
        return {};
    for (const QString &row : rows) {
        if (field(row, 0) == id)
            return field(row, 1);
    }
    return {};
}

QString RegionTable::nameForId(Level level, const QString &id) {
    return nameForId(rows(level), id);
}
