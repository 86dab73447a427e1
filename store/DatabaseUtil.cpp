/*
 * Implements every DatabaseUtil operation on one SQLite file, each opening its own
 * SqliteConnection, running its statements and closing it again when the call returns. Writes go
 * through runChange (one statement) or inTransaction (a batch under "begin immediate"), and reads
 * go through runCount or runQuery, which use tellRead to report how a read ended. initDB runs the
 * steps in a fixed order: the launch check, the version set-up, the re-creation of lost tables,
 * the indexes, write-ahead logging, and finally the carry-over of rows from a damaged file. The
 * schema version lives as a text row in v_info under VersionKey. Pushed messages are kept from
 * being stored twice by their rows in pushidentity.
 */
#include "DatabaseUtil.h"

#include "DatabaseRecovery.h"
#include "SqliteConnection.h"
#include "SqliteStatement.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/LegacyNumber.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>

namespace {

// recreateTables pairs entry i with DatabaseRecovery::tableNames().at(i), so both lists must keep
// the same order and length. Only v_info is made "if not exists"; the others fail on a file that
// already has them, and setUpTables accepts that.
const char *const CreateStatements[] = {
    "create table if not exists v_info (v_key text primary key default 'db_version',v_value text default "
    "'0')",
    "create table User (id integer primary key autoincrement,userId varchar(50),terminalCode varchar(50),"
    "userType integer,storeLatitude varchar(20),storeLongitude varchar(20),userName varchar(50),"
    "passWord varchar(50))",
    "create table UserSetting (Id integer primary key autoincrement, isVoice integer,isShock integer,"
    "scanCode integer,isQuick integer,aa integer)",
    "create table CodeRecord (Id integer primary key autoincrement, userId  varchar(50), barCode "
    "varchar(50), "
    "terminalCode varchar(50),state integer,time varchar(50))",
    "create table ofmessage (Id integer primary key autoincrement,sender varchar(20), msgtitle varchar(50), "
    "content varchar(500), stime varchar(50),type integer, unread integer, iscollect integer, msgid integer, "
    "username varchar(20))",
    "create table collects (Id integer primary key autoincrement,sender varchar(20), msgtitle varchar(50), "
    "content varchar(500), stime varchar(50),type integer, unread integer, iscollect integer, msgid "
    "integer,username varchar(20))",
};
// Runs once per file on the way to version "2". A second run fails because the column already
// exists, and execSql's false is not checked by any caller here.
const char *const Version2Statement = "alter table ofmessage add column v_value1 text not null default ''";
// The lookups the operations make: a user's code (the duplicate check, marking sent), a user's records by
// state and day (the records pages, the upload), the day alone (the start-up purge), an account's
// messages by type and read state (the unread count, marking read) and by type and time (a message list,
// newest first, from its first rows on).
const char *const IndexStatements[] = {
    "create index if not exists CodeRecord_user_code on CodeRecord(userId, barCode)",
    "create index if not exists CodeRecord_user_state on CodeRecord(userId, terminalCode, state, time)",
    "create index if not exists CodeRecord_time on CodeRecord(time)",
    "create index if not exists ofmessage_user_type on ofmessage(username, type, unread)",
    "create index if not exists ofmessage_user_type_time on ofmessage(username, type, stime)",
};
// The identities of the pushes stored in the last PushIdentityKeepDays, a table of its own beside ofmessage,
// so that the file stays as earlier versions read it. Made where a push is first stored, also in a file an
// earlier version or a recovery made.
const char *const PushIdentityStatements[] = {
    "create table if not exists pushidentity (username text not null, identity text not null, "
    "storedAt integer not null, primary key (username, identity))",
    "create index if not exists pushidentity_storedAt on pushidentity(storedAt)",
};
// Readers and the writer no longer wait for each other (the home page counts on a background thread while
// the scan screen writes); the mode is kept in the file.
const char *const WriteAheadLogStatement = "pragma journal_mode=wal";
// The same text as the v_key column default, so a row inserted without a key would land under it.
const QString VersionKey = QStringLiteral("db_version");

// Shared by InsertMsgs and InsertPushedMsgs. Id is left out, so each row gets a fresh
// autoincrement id, and v_value1 takes its default ''.
const char *const InsertMessageStatement =
    "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
    "values (?,?,?,?,?,?,?,?,?)";

// Positions 1 to 9 follow the column list of InsertMessageStatement. message.keyid is not bound.
void bindMessage(SqliteStatement &insert, const OfMessage &message) {
    insert.bind(1, message.sender)
        .bind(2, message.msgtitle)
        .bind(3, message.content)
        .bind(4, message.stime)
        .bind(5, message.type)
        .bind(6, message.unread)
        .bind(7, message.iscollect)
        .bind(8, message.msgid)
        .bind(9, message.username);
}

// Runs one statement without rows. SQLITE_OK when it ran to its end, the SQLite error code when it failed,
// -1 when the file cannot be opened.
template <typename Bind> int runChange(const QString &path, const char *sql, Bind bindValues) {
    // The connection lives only for this call, so nothing stays open between operations.
    SqliteConnection db(path);
    if (!db.isOpen())
        return -1;
    SqliteStatement statement(db, sql);
    // A statement that failed to prepare holds no code of its own, so the reason is read from the
    // connection.
    if (!statement.isValid())
        return sqlite3_errcode(db.handle());
    bindValues(statement);
    const int rc = statement.step();
    // Anything but SQLITE_DONE is logged and handed back as it is, including SQLITE_BUSY once the
    // busy timeout has run out.
    if (rc != SQLITE_DONE) {
        qWarning("database: statement failed: %s", qPrintable(db.errorMessage()));
        return rc;
    }
    return SQLITE_OK;
}

// Runs `statements` (SQLITE_OK or an error code) inside one write transaction: committed when they succeed,
// rolled back when they or the commit fail. SQLITE_OK or the first error code.
template <typename Statements> int inTransaction(SqliteConnection &db, Statements statements) {
    // "immediate" takes the write lock at the start, so a lock held elsewhere shows up here before
    // any statement has run, not part-way through the batch.
    if (!db.exec("begin immediate"))
        return sqlite3_errcode(db.handle());
    int rc = statements();
    // Commit is only tried when every statement succeeded; a failed commit replaces SQLITE_OK with
    // its error code.
    if (rc == SQLITE_OK && !db.exec("commit"))
        rc = sqlite3_errcode(db.handle());
    // Runs on any failure, a failed commit included, so no part of the batch is kept.
    if (rc != SQLITE_OK)
        db.exec("rollback");
    return rc;
}

// How a read whose last step returned `rc` ended (a statement that could not be prepared left its reason on
// the connection).
void tellRead(DatabaseUtil::ReadResult *result, const SqliteConnection &db, const SqliteStatement &statement,
              int rc) {
    if (!result)
        return;
    if (rc == SQLITE_DONE) {
        *result = DatabaseUtil::ReadResult::Read;
        return;
    }
    // Extended codes are cut to their primary code; for example, SQLITE_BUSY_SNAPSHOT (517) & 0xff
    // gives 5, SQLITE_BUSY, so it reports Held. For a statement that never prepared, step's code
    // means nothing, so the connection's code is used.
    const int reason = (statement.isValid() ? rc : sqlite3_errcode(db.handle())) & 0xff;
    *result = reason == SQLITE_BUSY || reason == SQLITE_LOCKED ? DatabaseUtil::ReadResult::Held
                                                               : DatabaseUtil::ReadResult::Failed;
}

// A "select count(*)": the count, 0 when the query cannot run, -1 when the file cannot be opened.
template <typename Bind>
int runCount(const QString &path, const char *sql, Bind bindValues,
             DatabaseUtil::ReadResult *result = nullptr) {
    SqliteConnection db(path);
    if (!db.isOpen()) {
        if (result)
            *result = DatabaseUtil::ReadResult::Failed;
        return -1;
    }
    SqliteStatement statement(db, sql);
    bindValues(statement);
    const int rc = statement.step();
    // A count query ends with its single row, so a row counts as a complete read.
    tellRead(result, db, statement, rc == SQLITE_ROW ? SQLITE_DONE : rc);
    // 0 comes back both for a real zero and for a query that failed; only `result` tells them
    // apart.
    return rc == SQLITE_ROW ? statement.columnInt(0) : 0;
}

// Collects rows until a step stops returning SQLITE_ROW. Rows read before a busy or failed step
// are still returned, with `result` set to Held or Failed.
template <typename Model, typename Bind>
QList<Model> runQuery(const QString &path, const char *sql, Bind bindValues,
                      Model (*readRow)(const SqliteStatement &), DatabaseUtil::ReadResult *result = nullptr) {
    QList<Model> rows;
    SqliteConnection db(path);
    if (!db.isOpen()) {
        if (result)
            *result = DatabaseUtil::ReadResult::Failed;
        return rows;
    }
    SqliteStatement statement(db, sql);
    bindValues(statement);
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        rows.append(readRow(statement));
    tellRead(result, db, statement, rc);
    return rows;
}

// The indexes follow the "select *" column order of the CodeRecord create statement: Id, userId,
// barCode, terminalCode, state, time. Reordering that statement would break this reader.
CodeRecord readCodeRecord(const SqliteStatement &row) {
    CodeRecord record;
    record.uid = row.columnInt(0);
    record.userId = row.columnText(1);
    record.barCode = row.columnText(2);
    record.terminalCode = row.columnText(3);
    record.state = row.columnInt(4);
    record.time = row.columnText(5);
    return record;
}

// Columns 0 to 8 of "select *" on ofmessage. Column 9 (username) and the version-2 column v_value1
// are not read, so message.username is not set here.
OfMessage readMessage(const SqliteStatement &row) {
    OfMessage message;
    message.keyid = row.columnInt(0);
    message.sender = row.columnText(1);
    message.msgtitle = row.columnText(2);
    message.content = row.columnText(3);
    message.stime = row.columnText(4);
    message.type = row.columnInt64(5);
    message.unread = row.columnInt64(6);
    message.iscollect = row.columnInt64(7);
    message.msgid = row.columnInt64(8);
    return message;
}

// runChange returns SQLITE_OK also when no row matched, so the line is logged for an empty delete
// too.
void logDeleted(int rc) {
    if (rc == SQLITE_OK)
        qInfo("delete success");
}

} // namespace

// Built anew on each call from the Documents folder.
QString DatabaseUtil::getDBfile() const {
    return AppPaths::documents() + QStringLiteral("/venora.sqlite");
}

// An empty file counts as existing; setUpTables therefore also checks the size.
bool DatabaseUtil::isExistDB() const {
    return QFile::exists(getDBfile());
}

// Opening a connection is the whole step; the connection closes again on return.
bool DatabaseUtil::createDB() {
    SqliteConnection db(getDBfile());
    return db.isOpen();
}

// An empty text returns false before any connection is opened.
bool DatabaseUtil::execSql(const QString &sql) {
    if (sql.isEmpty())
        return false;
    SqliteConnection db(getDBfile());
    return db.exec(sql.toUtf8().constData());
}

bool DatabaseUtil::createTable(const QString &sql) {
    return execSql(sql);
}

bool DatabaseUtil::initDB(DatabaseRecovery::Report *recovery) {
    // A lock another program holds is waited for as long as any operation waits for one.
    DatabaseRecovery::Report report = DatabaseRecovery::checkAtLaunch(
        getDBfile(), Clock::now(), Clock::scaled(SqliteConnection::BusyTimeoutMs));
    // The guard runs on every return, after carryOver on the normal path. So `recovery` receives
    // the report with its carried counts filled in, and also the bare report on the locked return.
    const auto tell = qScopeGuard([&] {
        if (recovery)
            *recovery = report;
    });
    // Every statement of the set-up would wait for the lock in turn; the file is set up at the next launch.
    if (report.locked)
        return false;
    // setUpTables runs first, so recreateTables sees the version it left. A file that was at "1"
    // reads "2" by then, and an ofmessage made anew gets the version-2 column.
    setUpTables();
    recreateTables(report.missingTables);
    // Also on a file set up by an earlier version, which stops above before reaching the tables.
    for (const char *statement : IndexStatements)
        execSql(statement);
    // Run at every launch; once the file is in this mode, repeating it changes nothing.
    execSql(WriteAheadLogStatement);
    // The new file must have its tables before the rows of a moved-aside file can be copied in.
    DatabaseRecovery::carryOver(getDBfile(), report);
    return true;
}

// Tables a sound file lost are made again; an ofmessage made anew gets the column of version 2 unless the
// version-1 upgrade is still to come.
void DatabaseUtil::recreateTables(const QStringList &tables) {
    // A sound file with every table opens no connection here.
    if (tables.isEmpty())
        return;
    // Index i of tableNames names the table that CreateStatements[i] creates.
    for (int i = 0; i < DatabaseRecovery::tableNames().size(); ++i) {
        if (tables.contains(DatabaseRecovery::tableNames().at(i)))
            createTable(QString::fromLatin1(CreateStatements[i]));
    }
    QString version;
    // When no version row can be read, `version` stays empty, which is not "1", so the column is
    // added.
    getDBInfoValueWithKey(VersionKey, version);
    // While the row still reads "1", the upgrade adds the column itself, and adding it twice would
    // fail.
    if (tables.contains(QStringLiteral("ofmessage")) && version != QLatin1String("1"))
        execSql(Version2Statement);
}

// Cases: a missing or empty file gets the full set-up; "1" gets the column and becomes "2"; a
// version LegacyNumber reads as non-zero, such as "2", is left alone; "0" or no row gets the full
// set-up.
void DatabaseUtil::setUpTables() {
    // The launch check leaves a new file empty (and private): that is set up as a new file.
    if (isExistDB() && QFileInfo(getDBfile()).size() > 0) {
        QString version;
        // A file without a version row (set-up cut short, or an empty file) is set up like version 0.
        if (getDBInfoValueWithKey(VersionKey, version)) {
            if (version == QLatin1String("1")) {
                execSql(Version2Statement);
                setDBInfoValueWithKey(VersionKey, QStringLiteral("2"));
                return;
            }
            // Reached for any version except "1"; one that reads as 0 falls through to the full
            // set-up below.
            if (LegacyNumber::intValue(version) != 0)
                return;
        }
    } else {
        createDB();
    }
    // A statement that fails here (a table that already exists) does not stop the steps after it.
    for (const char *statement : CreateStatements)
        createTable(statement);
    // The version goes through "1" before "2": a launch cut off after this line finds "1" next
    // time and runs only the column step.
    setDBInfoValueWithKey(VersionKey, QStringLiteral("1"));
    execSql(Version2Statement);
    setDBInfoValueWithKey(VersionKey, QStringLiteral("2"));
}

QList<CodeRecord> DatabaseUtil::SearchCodeRecord(int state, const QString &userId,
                                                 const QString &terminalCode) {
    return runQuery(
        getDBfile(),
        "select * from CodeRecord where userId = ? and terminalCode = ? and state = ? order by Id",
        [&](SqliteStatement &s) { s.bind(1, userId).bind(2, terminalCode).bind(3, state); }, readCodeRecord);
}

QList<CodeRecord> DatabaseUtil::SearchCodeRecordWithTime(const QString &date, int state,
                                                         const QString &userId, const QString &terminalCode,
                                                         int offset, int limit) {
    return runQuery(
        getDBfile(),
        "select * from CodeRecord where userId = ? and terminalCode = ? and time = ? and state = ? "
        "order by Id limit ? offset ?",
        [&](SqliteStatement &s) {
            s.bind(1, userId).bind(2, terminalCode).bind(3, date).bind(4, state);
            // A negative limit becomes -1, which SQLite reads as no limit, and a negative offset
            // becomes 0. For example, offset -5 with limit -3 returns every matching row.
            s.bind(5, limit < 0 ? -1 : limit).bind(6, std::max(0, offset));
        },
        readCodeRecord);
}

QList<int> DatabaseUtil::CountCodeRecordWithTime(const QStringList &dates, int state, const QString &userId,
                                                 const QString &terminalCode) {
    // Filled with zeros first, so a day whose count cannot run, or a file that cannot open, still
    // yields one entry per date.
    QList<int> counts(dates.size(), 0);
    SqliteConnection db(getDBfile());
    if (!db.isOpen())
        return counts;
    // Prepared once for all days; each day resets the statement and binds all four values again.
    SqliteStatement count(
        db,
        "select count(*) from CodeRecord where userId = ? and terminalCode = ? and time = ? and state = ?");
    for (qsizetype day = 0; day < dates.size(); ++day) {
        count.reset();
        count.bind(1, userId).bind(2, terminalCode).bind(3, dates.at(day)).bind(4, state);
        if (count.nextRow())
            counts[day] = count.columnInt(0);
    }
    return counts;
}

int DatabaseUtil::InsertCodeRecord(const CodeRecord &record) {
    SqliteConnection db(getDBfile());
    if (!db.isOpen())
        return -1;
    {
        // The duplicate check looks at barcode and user only, whatever the terminal or state. The
        // braces end this statement before the insert is prepared.
        SqliteStatement count(db, "select count(*) from CodeRecord where barCode = ? and userId = ? ");
        count.bind(1, record.barCode).bind(2, record.userId);
        // A count that cannot run falls through to the insert.
        if (count.nextRow()) {
            const int held = count.columnInt(0);
            // For example, a code the user already holds twice returns 2 and inserts nothing.
            if (held > 0)
                return held;
        }
    }
    SqliteStatement insert(
        db, "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)");
    insert.bind(1, record.userId)
        .bind(2, record.barCode)
        .bind(3, record.terminalCode)
        .bind(4, record.state)
        .bind(5, record.time);
    if (insert.step() != SQLITE_DONE) {
        qWarning("database: scan record not stored: %s", qPrintable(db.errorMessage()));
        return -1;
    }
    return 0;
}

int DatabaseUtil::UpdateCodeRecord(int state, const QString &code, const QString &userId) {
    // The single code goes through the batch path, so it returns the same codes.
    return UpdateCodeRecords(state, QStringList{code}, userId);
}

// An empty list commits an empty transaction and returns 0. A code that matches no record is not
// an error.
int DatabaseUtil::UpdateCodeRecords(int state, const QStringList &codes, const QString &userId) {
    SqliteConnection db(getDBfile());
    if (!db.isOpen())
        return -1;
    return inTransaction(db, [&] {
        SqliteStatement update(db, "update CodeRecord set state = ? where barCode = ? and userId = ?");
        if (!update.isValid())
            return sqlite3_errcode(db.handle());
        for (const QString &code : codes) {
            update.reset();
            update.bind(1, state).bind(2, code).bind(3, userId);
            if (const int rc = update.step(); rc != SQLITE_DONE) {
                qWarning("database: records not marked: %s", qPrintable(db.errorMessage()));
                return rc;
            }
        }
        return int(SQLITE_OK);
    });
}

void DatabaseUtil::DeleteCodeRecord() {
    // The same cut-off as SQLite's date('now','-8 day'), taken from the application's clock.
    const QString cutOff = Clock::now().toUTC().date().addDays(-8).toString(QStringLiteral("yyyy-MM-dd"));
    runChange(getDBfile(), "delete from CodeRecord where time <= ? ",
              [&](SqliteStatement &s) { s.bind(1, cutOff); });
}

void DatabaseUtil::InsertMsg(const OfMessage &message) {
    // The batch's result is dropped.
    InsertMsgs(QList<OfMessage>{message});
}

int DatabaseUtil::InsertMsgs(const QList<OfMessage> &messages) {
    // An empty list returns SQLITE_OK without opening the file.
    if (messages.isEmpty())
        return SQLITE_OK;
    SqliteConnection db(getDBfile());
    if (!db.isOpen())
        return -1;
    return inTransaction(db, [&] {
        SqliteStatement insert(db, InsertMessageStatement);
        if (!insert.isValid())
            return sqlite3_errcode(db.handle());
        for (const OfMessage &message : messages) {
            insert.reset();
            bindMessage(insert, message);
            if (const int rc = insert.step(); rc != SQLITE_DONE) {
                qWarning("database: messages not stored: %s", qPrintable(db.errorMessage()));
                return rc;
            }
        }
        return int(SQLITE_OK);
    });
}

int DatabaseUtil::InsertPushedMsgs(const QList<PushedMessage> &messages, QList<int> *stored) {
    QList<int> written;
    // An empty batch still clears `stored`, so the caller reads "nothing written".
    if (messages.isEmpty()) {
        if (stored)
            *stored = written;
        return SQLITE_OK;
    }
    SqliteConnection db(getDBfile());
    if (!db.isOpen())
        return -1;
    // Replaces the connection's busy timeout for this call only; it covers "begin immediate" as
    // well.
    sqlite3_busy_timeout(db.handle(), PushWriteBusyTimeoutMs);
    const qint64 now = Clock::secondsSinceEpoch();
    const int rc = inTransaction(db, [&] {
        // Inside the transaction, so pushidentity exists even in a file an earlier version or a
        // recovery made.
        for (const char *statement : PushIdentityStatements) {
            if (!db.exec(statement))
                return sqlite3_errcode(db.handle());
        }
        SqliteStatement prune(db, "delete from pushidentity where storedAt < ?");
        // 30 days × 86400 = 2,592,000 seconds before `now`; identities older than that are removed
        // before the new ones are checked.
        prune.bind(1, now - qint64(PushIdentityKeepDays) * 24 * 60 * 60);
        if (const int pruned = prune.step(); pruned != SQLITE_DONE)
            return pruned;
        SqliteStatement remember(
            db, "insert or ignore into pushidentity(username,identity,storedAt) values (?,?,?)");
        SqliteStatement insert(db, InsertMessageStatement);
        if (!remember.isValid() || !insert.isValid())
            return sqlite3_errcode(db.handle());
        for (int i = 0; i < messages.size(); ++i) {
            const OfMessage &message = messages[i].message;
            remember.reset();
            remember.bind(1, message.username).bind(2, messages[i].identity).bind(3, now);
            if (const int step = remember.step(); step != SQLITE_DONE) {
                qWarning("database: messages not stored: %s", qPrintable(db.errorMessage()));
                return step;
            }
            // changes() counts the rows of the "insert or ignore" just run: 0 when the (username,
            // identity) pair is already there, including twice in one batch. For example, a batch
            // of three whose second identity is already stored gives `stored` = {0, 2}.
            if (db.changes() == 0)
                continue; // stored before: delivered again
            insert.reset();
            bindMessage(insert, message);
            if (const int step = insert.step(); step != SQLITE_DONE) {
                qWarning("database: messages not stored: %s", qPrintable(db.errorMessage()));
                return step;
            }
            written.append(i);
        }
        return int(SQLITE_OK);
    });
    // `stored` is only set on success; after a rollback no message was written.
    if (rc == SQLITE_OK && stored)
        *stored = written;
    return rc;
}

// unread = 0 marks an unread message (UpdateMsgtoIsread sets 1); type 4 rows, the favourite
// copies, are not counted.
int DatabaseUtil::SearchuUreadMsgCount(const QString &username) {
    return runCount(
        getDBfile(),
        "select count(*) from ofmessage where unread = ? and type < 4 and type >= 1 and username = ?",
        [&](SqliteStatement &s) { s.bind(1, 0).bind(2, username); });
}

int DatabaseUtil::SearchuUreadMsgCount(const QString &username, qint64 type, ReadResult *result) {
    return runCount(
        getDBfile(), "select count(*) from ofmessage where unread = ? and type = ? and username = ?",
        [&](SqliteStatement &s) { s.bind(1, 0).bind(2, type).bind(3, username); }, result);
}

QList<OfMessage> DatabaseUtil::SearchLastMsgWithType(qint64 type, const QString &username,
                                                     ReadResult *result) {
    // "stime" is compared as text, so "newest" holds only as far as its text sorts like a time.
    return runQuery(
        getDBfile(), "select * from ofmessage where type = ? and username = ? order by stime desc limit 0,1",
        [&](SqliteStatement &s) { s.bind(1, type).bind(2, username); }, readMessage, result);
}

QList<OfMessage> DatabaseUtil::SearchCollectMsg(const QString &username, ReadResult *result) {
    // Favourite copies are type 4 rows; the newest is the one with the highest id, not the latest
    // stime.
    return runQuery(
        getDBfile(), "select * from ofmessage where type = 4 and username = ? order by id desc limit 0,1",
        [&](SqliteStatement &s) { s.bind(1, username); }, readMessage, result);
}

QList<OfMessage> DatabaseUtil::SearchMsgWithType(qint64 type, const QString &username, int limit,
                                                 ReadResult *result) {
    return runQuery(
        getDBfile(), "select * from ofmessage where type = ? and username = ? order by stime desc limit ?",
        [&](SqliteStatement &s) { s.bind(1, type).bind(2, username).bind(3, limit < 0 ? -1 : limit); },
        readMessage, result);
}

void DatabaseUtil::DeleteMsgWithType(qint64 type, const QString &username) {
    logDeleted(runChange(getDBfile(), "delete from ofmessage where type = ? and username = ?",
                         [&](SqliteStatement &s) { s.bind(1, type).bind(2, username); }));
}

void DatabaseUtil::UpdateMsgtoIsread(qint64 type, const QString &username) {
    // Only the unread rows change: a category read before costs nothing to open again.
    runChange(getDBfile(), "update ofmessage set unread = 1 where type = ? and username = ? and unread = 0",
              [&](SqliteStatement &s) { s.bind(1, type).bind(2, username); });
}

void DatabaseUtil::UpdateMsgWithCollect(int rowId, qint64 collect, const QString &username) {
    // The username condition leaves another account's row with the same id unchanged.
    runChange(getDBfile(), "update ofmessage set iscollect = ? where id = ? and username = ?",
              [&](SqliteStatement &s) { s.bind(1, collect).bind(2, rowId).bind(3, username); });
}

void DatabaseUtil::UpdateMsgCollectState(const QString &username) {
    // Sets 0 on every row of the account; the type 4 copies themselves remain.
    runChange(getDBfile(), "update ofmessage set iscollect = ? where username = ? ",
              [&](SqliteStatement &s) { s.bind(1, 0).bind(2, username); });
}

void DatabaseUtil::DeleteCollectWithMsgid(qint64 msgid, const QString &username) {
    // Removes only the favourite copy of the message; the message itself stays.
    logDeleted(runChange(getDBfile(), "delete from ofmessage where msgid = ? and type = 4 and username = ?",
                         [&](SqliteStatement &s) { s.bind(1, msgid).bind(2, username); }));
}

bool DatabaseUtil::HasCollectWithMsgid(qint64 msgid, const QString &username) {
    // Both -1 (file not opened) and 0 (query failed) give false.
    return runCount(getDBfile(),
                    "select count(*) from ofmessage where msgid = ? and type = 4 and username = ?",
                    [&](SqliteStatement &s) { s.bind(1, msgid).bind(2, username); }) > 0;
}

void DatabaseUtil::DeleteOfmessageWithid(qint64 rowId, const QString &username) {
    logDeleted(runChange(getDBfile(), "delete from ofmessage where id = ? and username = ?",
                         [&](SqliteStatement &s) { s.bind(1, rowId).bind(2, username); }));
}

bool DatabaseUtil::getDBInfoValueWithKey(const QString &key, QString &value) {
    SqliteConnection db(getDBfile());
    if (!db.isOpen())
        return false;
    // Column 1 of "select *" on v_info is v_value. An unknown key returns false and leaves `value`
    // as it was.
    SqliteStatement statement(db, "select * from v_info where v_key =?");
    statement.bind(1, key);
    if (!statement.nextRow())
        return false;
    value = statement.columnText(1);
    return true;
}

bool DatabaseUtil::insertDBInfoValueWithKey(const QString &key, const QString &value) {
    // v_key is the primary key, so inserting a key that already exists fails and returns false.
    return runChange(getDBfile(), "insert into v_info(v_key,v_value) values(?,?);",
                     [&](SqliteStatement &s) { s.bind(1, key).bind(2, value); }) == SQLITE_OK;
}

bool DatabaseUtil::updateDBInfoValueWithKey(const QString &key, const QString &value) {
    // An update that matches no row still ends in SQLITE_DONE, so it returns true.
    return runChange(getDBfile(), "update v_info set v_value = ? where v_key = ?;",
                     [&](SqliteStatement &s) { s.bind(1, value).bind(2, key); }) == SQLITE_OK;
}

bool DatabaseUtil::setDBInfoValueWithKey(const QString &key, const QString &value) {
    QString existing;
    // A read tells whether to update or insert; the write's own result is not passed on.
    if (getDBInfoValueWithKey(key, existing))
        updateDBInfoValueWithKey(key, value);
    else
        insertDBInfoValueWithKey(key, value);
    return true;
}
