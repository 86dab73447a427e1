#pragma once

#include <QString>
#include <QStringList>

// The region tables shipped with the app: "sheng" (provinces), "shi" (cities) and "qu" (districts). Each is
// UTF-8 CSV, one region a row, rows separated by CRLF, no header and no quoting; field 0 is the id, field 1
// the name, field 2 (cities and districts) the id of the parent region. A row is kept as its whole text.
class RegionTable {
public:
    enum class Level { Province, City, District };

    // Every row of the table, in file order (read once, then kept: the resources never change).
    static QStringList rows(Level level);
    static QString resourcePath(Level level);

    // The rows of a table's text: split at CRLF, with no empty row.
    static QStringList splitRows(const QString &text);
    // Field `index` of a row; empty when the row has no such field.
    static QString field(const QString &row, int index);

    // The name of the region whose id equals `id` exactly (ids are compared as whole texts, so "1" never
    // matches "11"); empty for an empty id or when no row has it.
    static QString nameForId(const QStringList &rows, const QString &id);
    static QString nameForId(Level level, const QString &id);
};
