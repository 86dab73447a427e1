#include "DatabaseRecovery.h"

#include "core/AppPaths.h"
#include "core/LogText.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The files SQLite keeps beside the database; they belong to it and move with it.
const char *const CompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// What is carried out of a damaged file: the rows of a table that pass the filter, read in the order of
// `key` (the row id), with `columns` copied as they were (a table's own id among them, so a favourite copy
// keeps pointing at its message). `create` makes a table the new file does not have yet.
struct CarriedTable {
    const char *name;
    const char *key;
    const char *columns;
    const char *filter;
    const char *create;
    int DatabaseRecovery::Report::*count;
};
const CarriedTable CarriedTables[] = {
    // Every scan record, sent or not: the records page lists the sent ones of the last seven days too.
    {"CodeRecord", "Id", "Id, userId, barCode, terminalCode, state, time", nullptr, nullptr,
     &DatabaseRecovery::Report::carriedRecords},
    {"ofmessage", "Id", "Id, sender, msgtitle, content, stime, type, unread, iscollect, msgid, username",
     nullptr, nullptr, &DatabaseRecovery::Report::carriedMessages},
    // The identities of the pushes stored lately, so that a push delivered again is not stored twice; the
    // push writer makes the table (and its index) where a push is first stored, as it is made here.
    {"pushidentity", "rowid", "username, identity, storedAt", nullptr,
     "create table if not exists pushidentity (username text not null, identity text not null, "
     "storedAt integer not null, primary key (username, identity))",
     &DatabaseRecovery::Report::carriedIdentities},
};

struct Handle {
    sqlite3 *db = nullptr;
    Handle(const QString &path, int flags) {
        const QByteArray name = AppPaths::withRealFolders(path).toUtf8();
        if (sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }
    ~Handle() { sqlite3_close_v2(db); }
    QString error() const {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
    }
};

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *db, const QByteArray &sql) {
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    QString text(int column) const {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column)) : QString();
    }
};

// Created when missing, never through a link, and the user's alone.
void makePrivate(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

enum class Seek { Row, End, Damaged };

// Whether the rows of `select` from the row id `from` on can be reached: the first one reads, or there is
// none.
Seek seekFrom(sqlite3 *db, const QByteArray &select, qint64 from) {
    Statement query(db, select);
    if (!query.stmt)
        return Seek::Damaged;
    sqlite3_bind_int64(query.stmt, 1, from);
    switch (sqlite3_step(query.stmt)) {
    case SQLITE_ROW:
        return Seek::Row;
    case SQLITE_DONE:
        return Seek::End;
    default:
        return Seek::Damaged;
    }
}

// The smallest row id above `damaged` (where reading failed) from which reading works again: a step ahead
// that doubles until one reads, then halved back to the first that does, so that only the rows of the pages
// that cannot be read are left behind.
std::optional<qint64> resumeAfter(sqlite3 *db, const QByteArray &select, qint64 damaged) {
    constexpr qint64 Last = std::numeric_limits<qint64>::max();
    qint64 bad = damaged;
    qint64 good = 0;
    for (qint64 step = 1;; step *= 2) {
        const qint64 probe = bad > Last - step ? Last : bad + step;
        if (seekFrom(db, select, probe) != Seek::Damaged) {
            good = probe;
            break;
        }
        if (probe == Last)
            return std::nullopt;
        // Everything below a probe that fails stays unread; the next probe starts from here.
        bad = probe;
    }
    while (good - bad > 1) {
        const qint64 middle = bad + (good - bad) / 2;
        (seekFrom(db, select, middle) == Seek::Damaged ? bad : good) = middle;
    }
    return good;
}

// Whether the file names the table (a file whose list of tables cannot be read names none).
bool hasTable(sqlite3 *db, const char *name) {
    Statement query(db, "select 1 from sqlite_master where type = 'table' and name = ?1");
    sqlite3_bind_text(query.stmt, 1, name, -1, SQLITE_STATIC);
    return query.stmt && sqlite3_step(query.stmt) == SQLITE_ROW;
}

// Copies the rows of one table from the damaged file into the new one, in row id order, past the pages
// that cannot be read. False when some rows could not be read.
bool carryTable(sqlite3 *from, sqlite3 *to, const CarriedTable &table, int &carried, int &notCarried) {
    const QByteArray columns(table.columns);
    const QByteArray key(table.key);
    QByteArray select = "select " + key + ", " + columns + " from " + table.name + " where " + key + " >= ?1";
    if (table.filter)
        select += QByteArray(" and ") + table.filter;
    select += " order by " + key;
    const int count = int(columns.count(',')) + 1;
    QByteArray placeholders = "?";
    for (int i = 1; i < count; ++i)
        placeholders += ",?";
    if (table.create)
        sqlite3_exec(to, table.create, nullptr, nullptr, nullptr);
    Statement insert(to, "insert into " + QByteArray(table.name) + "(" + columns + ") values (" +
                             placeholders + ")");

    bool complete = true;
    qint64 next = std::numeric_limits<qint64>::min();
    for (;;) {
        Statement query(from, select);
        if (!query.stmt)
            return false;
        sqlite3_bind_int64(query.stmt, 1, next);
        int rc;
        while ((rc = sqlite3_step(query.stmt)) == SQLITE_ROW) {
            for (int column = 1; column <= count; ++column)
                sqlite3_bind_value(insert.stmt, column, sqlite3_column_value(query.stmt, column));
            if (insert.stmt && sqlite3_step(insert.stmt) == SQLITE_DONE)
                ++carried;
            else
                ++notCarried;
            sqlite3_reset(insert.stmt);
            const qint64 id = sqlite3_column_int64(query.stmt, 0);
            if (id == std::numeric_limits<qint64>::max())
                return complete;
            next = id + 1;
        }
        if (rc == SQLITE_DONE)
            return complete;
        complete = false;
        const std::optional<qint64> resume = resumeAfter(from, select, next);
        if (!resume)
            return false;
        next = *resume;
    }
}

} // namespace

const QStringList &DatabaseRecovery::tableNames() {
    static const QStringList names{"v_info", "User", "UserSetting", "CodeRecord", "ofmessage", "collects"};
    return names;
}

DatabaseRecovery::Report DatabaseRecovery::checkAtLaunch(const QString &path, const QDateTime &now,
                                                         int waitMs) {
    Report report;
    const QString asideSuffix = QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    report.link = moveLinksAside(path, asideSuffix);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // Not a file at all (a folder in its place): nothing here can be opened or repaired.
        qWarning("database: %s is not a file", qPrintable(path));
        return report;
    }
    makePrivate(path);
    QStringList tables;
    switch (inspect(path, waitMs, report.damage, tables)) {
    case Finding::Sound:
        // An empty file is a new one, set up as such.
        if (!tables.isEmpty()) {
            for (const QString &table : tableNames()) {
                if (!tables.contains(table, Qt::CaseInsensitive))
                    report.missingTables << table;
            }
        }
        if (!report.missingTables.isEmpty())
            qWarning("database: tables missing from the file, made again: %s",
                     qPrintable(report.missingTables.join(QLatin1String(", "))));
        return report;
    case Finding::Locked:
        report.locked = true;
        report.damage.clear();
        qWarning("database: the file is held locked by another program (waited %d ms); it is kept as it is",
                 waitMs);
        return report;
    case Finding::Unreadable:
        qWarning("database: the file cannot be read (%s); it is kept as it is",
                 qPrintable(LogText::outside(report.damage)));
        report.damage.clear();
        return report;
    case Finding::Damaged:
        break;
    }

    report.damaged = true;
    report.movedTo = moveAside(path, asideSuffix);
    if (report.movedTo.isEmpty()) {
        qWarning("database: the file is damaged (%s) and cannot be moved aside",
                 qPrintable(LogText::outside(report.damage)));
        return report;
    }
    makePrivate(path);
    qWarning("database: the file was damaged (%s); it is kept as %s and a new one is set up",
             qPrintable(LogText::outside(report.damage)), qPrintable(report.movedTo));
    return report;
}

DatabaseRecovery::Finding DatabaseRecovery::inspect(const QString &path, int waitMs, QString &problem,
                                                    QStringList &tables) {
    Handle handle(path, SQLITE_OPEN_READWRITE);
    if (!handle.db) {
        problem = QStringLiteral("cannot open");
        return Finding::Unreadable;
    }
    sqlite3_busy_timeout(handle.db, waitMs);
    // What a failed call says: only damage that SQLite names as such moves the file.
    const auto failure = [&] {
        problem = handle.error();
        switch (sqlite3_errcode(handle.db) & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Finding::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Finding::Locked;
        default:
            return Finding::Unreadable;
        }
    };
    Statement check(handle.db, "PRAGMA quick_check");
    if (!check.stmt)
        return failure();
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(check.stmt)) == SQLITE_ROW) {
        const QString line = check.text(0);
        if (line != QLatin1String("ok") && problems.size() < 3)
            problems << line;
    }
    if (rc != SQLITE_DONE)
        return failure();
    if (!problems.isEmpty()) {
        problem = problems.join(QLatin1String("; "));
        return Finding::Damaged;
    }

    Statement list(handle.db, "select name from sqlite_master where type = 'table'");
    if (!list.stmt)
        return failure();
    while ((rc = sqlite3_step(list.stmt)) == SQLITE_ROW)
        tables << list.text(0);
    return rc == SQLITE_DONE ? Finding::Sound : failure();
}

bool DatabaseRecovery::moveLinksAside(const QString &path, const QString &suffix) {
    bool found = false;
    QStringList names{path};
    for (const char *companion : CompanionSuffixes)
        names << path + QLatin1String(companion);
    for (const QString &name : names) {
        if (!AppPaths::isLink(name))
            continue;
        found = true;
        const QString movedTo = AppPaths::moveAside(name, suffix);
        if (movedTo.isEmpty())
            qWarning("database: %s is a link and cannot be moved aside; it is not followed",
                     qPrintable(name));
        else
            qWarning("database: %s was a link; it is kept as %s, and what it points at is left alone",
                     qPrintable(name), qPrintable(movedTo));
    }
    return found;
}

QString DatabaseRecovery::moveAside(const QString &path, const QString &suffix) {
    const QString target = AppPaths::moveAside(path, suffix);
    if (target.isEmpty())
        return target;
    // Beside it under its new name, where SQLite looks for them when the moved file is opened.
    for (const char *companion : CompanionSuffixes) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from))
            ::rename(QFile::encodeName(from).constData(),
                     QFile::encodeName(target + QLatin1String(companion)).constData());
    }
    return target;
}

void DatabaseRecovery::carryOver(const QString &path, Report &report) {
    if (!report.damaged || report.movedTo.isEmpty())
        return;
    Handle from(report.movedTo, SQLITE_OPEN_READONLY);
    Handle to(path, SQLITE_OPEN_READWRITE);
    if (!to.db) {
        report.unreadRows = true;
        qWarning("database: nothing could be carried over: the new file cannot be opened");
        return;
    }
    if (!from.db) {
        report.unreadRows = true;
        qWarning("database: nothing could be carried over: the damaged file cannot be opened");
        return;
    }
    // Lets SQLite read a file shorter than its header says, up to where it ends (the connection is
    // read-only: nothing is written).
    sqlite3_exec(from.db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(to.db, "begin", nullptr, nullptr, nullptr);
    int notCarried = 0;
    for (const CarriedTable &table : CarriedTables) {
        // A file that never stored a push (or was made by an earlier version) has no identities to lose.
        if (table.create && !hasTable(from.db, table.name))
            continue;
        if (!carryTable(from.db, to.db, table, report.*table.count, notCarried))
            report.unreadRows = true;
    }
    if (sqlite3_exec(to.db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(to.db, "rollback", nullptr, nullptr, nullptr);
        for (const CarriedTable &table : CarriedTables)
            notCarried += std::exchange(report.*table.count, 0);
    }
    report.notCarried += notCarried;
    qWarning("database: carried over from the damaged file: %d scan records and %d messages%s",
             report.carriedRecords, report.carriedMessages, report.lostData() ? ", not all it held" : "");
}
