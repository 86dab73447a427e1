/*
 * Looks up region names and ids in CSV tables read from Qt resources. Rows are split on CRLF and
 * fields on commas, with the id first, the name second and the parent id third. Every lookup
 * rereads and parses the whole table, and a table that cannot be opened yields no rows and so an
 * empty result.
 */
#include "RegionNames.h"

#include <QFile>
#include <QStringList>

namespace {

QList<QStringList> rowsOf(const QString &table) {
    QFile file(QStringLiteral(":/regions/%1.csv").arg(table));
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        rows << line.split(QLatin1Char(','));
    return rows;
}

} // namespace

namespace RegionNames {

QString name(const QString &table, const QString &id) {
    if (id.isEmpty())
        return {};
    for (const QStringList &fields : rowsOf(table)) {
        if (fields.size() > 1 && fields.at(0) == id)
            return fields.at(1);
    }
    return {};
}

QString id(const QString &table, const QString &name, const QString &parentId) {
    for (const QStringList &fields : rowsOf(table)) {
        if (fields.size() > 1 && fields.at(1) == name && (parentId.isEmpty() || fields.value(2) == parentId))
            return fields.at(0);
    }
    return {};
}

} // namespace RegionNames
