// The region tables: rows split at CRLF, fields by comma, a name looked up by id.
#include "ui/account/region/RegionTable.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList rows = RegionTable::splitRows(text);
    for (const QString &row : rows) {
        for (int field = 0; field < 4; ++field)
            (void)RegionTable::field(row, field);
    }
    if (!rows.isEmpty())
        (void)RegionTable::nameForId(rows, RegionTable::field(rows.last(), 0));
    (void)RegionTable::nameForId(rows, QStringLiteral("110000"));
    return 0;
}
