#include "DatabaseRecovery.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The files SQLite keeps beside the database; they belong to it and move with it.
const char *const CompanionSuffixes[] = {"-wal", "-shm", "-journal"};

struct Handle {
    sqlite3 *db = nullptr;
    Handle(const QString &path, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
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
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    QString text(int column) const {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column)) : QString();
    }
};

void makePrivate(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

const QStringList &DatabaseRecovery::tableNames() {
    static const QStringList names{"v_info", "User", "UserSetting", "CodeRecord", "ofmessage", "collects"};
    return names;
}

DatabaseRecovery::Report DatabaseRecovery::checkAtLaunch(const QString &path, const QDateTime &now,
                                                         int waitMs) {
    Report report;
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
        qWarning("database: the file cannot be read (%s); it is kept as it is", qPrintable(report.damage));
        report.damage.clear();
        return report;
    case Finding::Damaged:
        break;
    }

    report.damaged = true;
    report.unsent = readUnsent(path);
    report.movedTo = moveAside(path, now);
    if (report.movedTo.isEmpty()) {
        qWarning("database: the file is damaged (%s) and cannot be moved aside", qPrintable(report.damage));
        return report;
    }
    makePrivate(path);
    qWarning("database: the file was damaged (%s); it is kept as %s, a new one is set up and %lld unsent "
             "scan records that could be read are carried over",
             qPrintable(report.damage), qPrintable(report.movedTo), qlonglong(report.unsent.size()));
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

// Every unsent record that can be read, in table order, up to the first page that cannot.
QList<CodeRecord> DatabaseRecovery::readUnsent(const QString &path) {
    QList<CodeRecord> records;
    Handle handle(path, SQLITE_OPEN_READONLY);
    if (!handle.db)
        return records;
    // Lets SQLite read a file shorter than its header says, up to where it ends (the connection is
    // read-only: nothing is written).
    sqlite3_exec(handle.db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    Statement query(handle.db, "select userId, barCode, terminalCode, state, time from CodeRecord");
    if (!query.stmt)
        return records;
    while (sqlite3_step(query.stmt) == SQLITE_ROW) {
        if (sqlite3_column_int(query.stmt, 3) != 0)
            continue;
        CodeRecord record;
        record.userId = query.text(0);
        record.barCode = query.text(1);
        record.terminalCode = query.text(2);
        record.state = 0;
        record.time = query.text(4);
        records << record;
    }
    return records;
}

QString DatabaseRecovery::moveAside(const QString &path, const QDateTime &now) {
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, target))
        return QString();
    for (const char *suffix : CompanionSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        if (QFile::exists(companion))
            QFile::rename(companion, target + QLatin1String(suffix));
    }
    return target;
}

int DatabaseRecovery::carryOver(const QString &path, const QList<CodeRecord> &records) {
    if (records.isEmpty())
        return 0;
    Handle handle(path, SQLITE_OPEN_READWRITE);
    if (!handle.db)
        return 0;
    sqlite3_exec(handle.db, "begin", nullptr, nullptr, nullptr);
    Statement insert(handle.db,
                     "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)");
    int written = 0;
    for (const CodeRecord &record : records) {
        if (!insert.stmt)
            break;
        const QByteArray values[] = {record.userId.toUtf8(), record.barCode.toUtf8(),
                                     record.terminalCode.toUtf8(), record.time.toUtf8()};
        sqlite3_bind_text(insert.stmt, 1, values[0].constData(), int(values[0].size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.stmt, 2, values[1].constData(), int(values[1].size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.stmt, 3, values[2].constData(), int(values[2].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.stmt, 4, record.state);
        sqlite3_bind_text(insert.stmt, 5, values[3].constData(), int(values[3].size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert.stmt) == SQLITE_DONE)
            ++written;
        sqlite3_reset(insert.stmt);
    }
    sqlite3_exec(handle.db, "commit", nullptr, nullptr, nullptr);
    return written;
}
