/*
 * Qt Test cases that drive DatabaseUtil against real SQLite files and check the results by reading
 * the files back through SqliteConnection and SqliteStatement. Each test gets its own empty
 * temporary data folder from init, so the database file that getDBfile names starts out absent,
 * and cleanup removes that folder and any clock override. Several tests first write an older
 * layout straight into the file, then call initDB and compare table definitions and the version
 * row before and after. Others hold the file from a second raw sqlite3 connection or from a worker
 * thread, to check how reads and writes behave while the file is locked.
 */
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "store/DatabaseUtil.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Statements that build the file a version-1 client leaves: the v_info table first, then five data
// tables, and last the version row set to '1'. Tests run them in order, and
// setUpAgainChangesNothing runs only index 0 (v_info) and index 3 (CodeRecord) to get tables
// without a version row.
const char *const VersionOneSchema[] = {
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
    "insert into v_info(v_key,v_value) values('db_version','1')",
};

// name -> sql of every table, plus the v_info rows: what a set-up may change.
QMap<QString, QString> schemaOf(const QString &path) {
    QMap<QString, QString> schema;
    SqliteConnection db(path);
    // The name filter leaves out SQLite's own tables, such as sqlite_sequence that autoincrement
    // creates, so only the application's tables are compared.
    SqliteStatement tables(
        db, "select name, sql from sqlite_master where type = 'table' and name not like 'sqlite%'");
    while (tables.nextRow())
        schema.insert(tables.columnText(0), tables.columnText(1));
    SqliteStatement info(db, "select v_key, v_value from v_info");
    // Version rows go in under a "v_info:" prefix, so they cannot clash with a table name in the
    // same map.
    while (info.nextRow())
        schema.insert("v_info:" + info.columnText(0), info.columnText(1));
    return schema;
}

int rowCount(const QString &path, const char *sql) {
    SqliteConnection db(path);
    SqliteStatement count(db, sql);
    // Reads the first column of the first row as an integer, giving -1 when nextRow yields no row,
    // so a count of zero stays apart from a query that produced nothing.
    return count.nextRow() ? count.columnInt(0) : -1;
}

// Builds a scan on terminal "T1"; state keeps CodeRecord's default, which the searches with state
// 0 find, so every record built here counts as unsent.
CodeRecord record(const QString &userId, const QString &code, const QString &time = "2024-05-01") {
    CodeRecord r;
    r.userId = userId;
    r.barCode = code;
    r.terminalCode = "T1";
    r.time = time;
    return r;
}

// Builds a message with fixed sender, title and content; msgid and iscollect keep OfMessage's
// defaults, which the tests read back as 0. An unread value of 0 is what the unread counts treat
// as not yet read.
OfMessage message(const QString &username, qint64 type, qint64 unread,
                  const QString &stime = "2024-05-01 10:00") {
    OfMessage m;
    m.sender = "系统";
    m.msgtitle = "标题";
    m.content = "内容";
    m.stime = stime;
    m.type = type;
    m.unread = unread;
    m.username = username;
    return m;
}

int openHandlesOn(const QString &path) {
    int handles = 0;
    // Comparing resolved paths matters because the temporary folder may lie behind a symbolic
    // link, while the descriptor links name the resolved file.
    const QString target = QFileInfo(path).canonicalFilePath();
    // Each entry under /proc/self/fd links to what one descriptor of this process has open, so the
    // sum is the number of descriptors on the database file; this works only on Linux.
    for (const QFileInfo &fd :
         QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        handles += fd.symLinkTarget() == target ? 1 : 0;
    return handles;
}

} // namespace

// Each test function runs between init and cleanup, and m_dir owns the temporary folder of the
// test now running.
class TestDatabaseUtil : public QObject {
    Q_OBJECT
    QTemporaryDir *m_dir = nullptr;
    // One DatabaseUtil serves every test function; the tests rely on getDBfile naming a file
    // inside the folder init has just set, which is why each test asks for it again instead of
    // keeping it.
    DatabaseUtil m_db;

private slots:
    void init() {
        // A new folder per test keeps every test's database file apart, and the folder has to be
        // set before any DatabaseUtil call.
        m_dir = new QTemporaryDir;
        AppPaths::setDataFolder(m_dir->path());
        QVERIFY(AppPaths::ensureCreated());
    }

    void cleanup() {
        // Restoring the clock keeps the fixed times of the purge and pruning tests from reaching
        // later tests; one of those functions captures a local by reference and must not outlive
        // its test.
        Clock::setNowFunction({});
        AppPaths::setDataFolder({});
        // Deleting the QTemporaryDir removes the folder with the database file in it.
        delete m_dir;
    }

    void freshInstallHasEveryTableAndVersionTwo() {
        // A fresh install: no file before set-up, and afterwards all six tables, ofmessage with
        // the version-2 column, and version "2".
        QVERIFY(!m_db.isExistDB());
        m_db.initDB();
        const auto schema = schemaOf(m_db.getDBfile());
        for (const char *table : {"v_info", "User", "UserSetting", "CodeRecord", "ofmessage", "collects"})
            QVERIFY2(schema.contains(table), table);
        QVERIFY(schema.value("ofmessage").contains("v_value1 text not null default ''"));
        QCOMPARE(schema.value("v_info:db_version"), QString("2"));
    }

    void versionOneFileGetsOnlyTheColumn() {
        {
            // The braces close this connection before initDB opens its own.
            SqliteConnection db(m_db.getDBfile());
            for (const char *statement : VersionOneSchema)
                QVERIFY(db.exec(statement));
        }
        auto expected = schemaOf(m_db.getDBfile());
        m_db.initDB();
        const auto upgraded = schemaOf(m_db.getDBfile());
        // SQLite appends an added column to the stored create text just before its closing
        // parenthesis, so "…username varchar(20))" becomes "…username varchar(20), v_value1 text
        // not null default '')" by inserting at size() - 1. The map equality then proves that no
        // other table or row changed.
        expected["ofmessage"].insert(expected["ofmessage"].size() - 1, ", v_value1 text not null default ''");
        expected["v_info:db_version"] = "2";
        QCOMPARE(upgraded, expected);
    }

    // The version row of a file made elsewhere: "1" is upgraded; a text that reads as 0 (none, or no number)
    // is set up from the start, which keeps the tables and rows it has and adds what is missing; any other
    // number is a version this client does not know, and the file is left as it is.
    void versionTextDecidesTheSetUp_data() {
        // Each row gives the text written into the version row, whether the file already has the
        // version-2 column, and the version row expected after initDB.
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("withColumn"); // the file already has the column of version 2
        QTest::addColumn<QString>("expectedVersion");
        QTest::newRow("0") << "0" << false << "2";
        QTest::newRow("0 with the column already there") << "0" << true << "2";
        QTest::newRow("not a number") << "abc" << false << "2";
        QTest::newRow("empty text") << "" << false << "2";
        // "3", "3beta" and "-1" are kept as written, and the tables stay as the snapshot shows
        // them.
        QTest::newRow("3") << "3" << false << "3";
        QTest::newRow("3 followed by text") << "3beta" << false << "3beta";
        // Only the exact text "1" is upgraded, so "1.0" is treated like any unknown version.
        QTest::newRow("1.0 reads as 1 but is not 1") << "1.0" << false << "1.0";
        QTest::newRow("negative") << "-1" << false << "-1";
    }
    void versionTextDecidesTheSetUp() {
        QFETCH(QString, version);
        QFETCH(bool, withColumn);
        QFETCH(QString, expectedVersion);
        {
            SqliteConnection db(m_db.getDBfile());
            for (const char *statement : VersionOneSchema)
                QVERIFY(db.exec(statement));
            if (withColumn)
                QVERIFY(db.exec("alter table ofmessage add column v_value1 text not null default ''"));
            // A scan and a favourited message in the version-1 layout, looked up after set-up to
            // show that existing rows survive every case.
            QVERIFY(db.exec("insert into CodeRecord(userId,barCode,terminalCode,state,time) "
                            "values('u7','77777777777777777777','T7',0,'2024-05-07')"));
            QVERIFY(db.exec("insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,"
                            "username) values('s7','t7','c7','2024-05-07 07:00',3,0,1,0,'p7')"));
        }
        // The version text is written through DatabaseUtil before set-up, replacing the '1' from
        // VersionOneSchema.
        QVERIFY(m_db.updateDBInfoValueWithKey("db_version", version));
        auto expected = schemaOf(m_db.getDBfile());
        // The column is expected only when set-up ends at "2" on a file lacking it; with
        // withColumn it is already in the snapshot, and for unknown versions nothing changes.
        if (expectedVersion == "2" && !withColumn)
            expected["ofmessage"].insert(expected["ofmessage"].size() - 1,
                                         ", v_value1 text not null default ''");
        expected["v_info:db_version"] = expectedVersion;

        QVERIFY(m_db.initDB());
        QCOMPARE(schemaOf(m_db.getDBfile()), expected);
        // Finding the rows afterwards, with the favourite flag intact, shows set-up from the start
        // did not recreate or empty existing tables.
        QCOMPARE(m_db.SearchCodeRecord(0, "u7", "T7").size(), 1);
        const QList<OfMessage> kept = m_db.SearchMsgWithType(3, "p7");
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().iscollect, 1);
    }

    void setUpAgainChangesNothing_data() {
        QTest::addColumn<QString>("startingFile");
        // An empty starting text leaves the file absent, "empty" makes a file with no tables
        // through createDB, and "noversion" makes v_info and CodeRecord with no version row.
        QTest::newRow("fresh install") << "";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("tables without version row") << "noversion";
    }

    void setUpAgainChangesNothing() {
        QFETCH(QString, startingFile);
        if (startingFile == "empty") {
            QVERIFY(m_db.createDB());
        } else if (startingFile == "noversion") {
            SqliteConnection db(m_db.getDBfile());
            QVERIFY(db.exec(VersionOneSchema[0]));
            QVERIFY(db.exec(VersionOneSchema[3]));
        }
        // The first initDB fills in what each starting file lacks; the second must find nothing
        // left to do.
        m_db.initDB();
        const auto first = schemaOf(m_db.getDBfile());
        QCOMPARE(first.value("v_info:db_version"), QString("2"));
        // schemaOf's name filter keeps SQLite's own tables out, so the count is exact.
        QCOMPARE(first.size(), 7); // six tables, one version row
        m_db.initDB();
        QCOMPARE(schemaOf(m_db.getDBfile()), first);
    }

    void lookupIndexesAndWriteAheadLogOnEveryStartingFile_data() {
        QTest::addColumn<QString>("startingFile");
        QTest::newRow("fresh install") << "";
        QTest::newRow("version 1") << "v1";
        QTest::newRow("version 2 from an earlier release") << "v2";
    }

    void lookupIndexesAndWriteAheadLogOnEveryStartingFile() {
        QFETCH(QString, startingFile);
        if (!startingFile.isEmpty()) {
            SqliteConnection db(m_db.getDBfile());
            for (const char *statement : VersionOneSchema)
                QVERIFY(db.exec(statement));
            if (startingFile == "v2") {
                QVERIFY(db.exec("alter table ofmessage add column v_value1 text not null default ''"));
                QVERIFY(db.exec("update v_info set v_value = '2' where v_key = 'db_version'"));
            }
        }
        // The version row is dropped from the comparison because it changes for the fresh and
        // version-1 files.
        const auto tables = [this] {
            auto schema = schemaOf(m_db.getDBfile());
            schema.remove("v_info:db_version");
            return schema;
        };
        const auto before = tables();
        m_db.initDB();
        m_db.initDB();
        // Only the version-2 file already has its final tables, so only there can they be compared
        // unchanged; indexes are not in schemaOf, which reads only tables.
        if (startingFile == "v2")
            QCOMPARE(tables(), before);

        QMap<QString, QString> indexes;
        {
            SqliteConnection db(m_db.getDBfile());
            // "sql is not null" drops the automatic index SQLite makes for v_info's text primary
            // key, leaving only indexes created by statement.
            SqliteStatement list(db, "select tbl_name, name from sqlite_master where type = 'index' and sql "
                                     "is not null");
            while (list.nextRow())
                indexes.insert(list.columnText(1), list.columnText(0));
            // WAL mode is recorded in the file itself, so a new connection reporting "wal" shows
            // that initDB switched the file.
            SqliteStatement mode(db, "pragma journal_mode");
            QVERIFY(mode.nextRow());
            QCOMPARE(mode.columnText(0), QString("wal"));
        }
        // QMap keys come back sorted, so the expected names are listed in alphabetical order; the
        // values map each index to its table.
        QCOMPARE(indexes.keys(),
                 QStringList({"CodeRecord_time", "CodeRecord_user_code", "CodeRecord_user_state",
                              "ofmessage_user_type", "ofmessage_user_type_time"}));
        QCOMPARE(indexes.value("ofmessage_user_type"), QString("ofmessage"));
        QCOMPARE(indexes.value("ofmessage_user_type_time"), QString("ofmessage"));
    }

    void insertCodeRecord_data() {
        QTest::addColumn<QString>("heldByUser");
        QTest::addColumn<QString>("heldCode");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("code");
        // result is InsertCodeRecord's return: 0 for a stored scan and 1 for a scan refused
        // because the same user already holds the code.
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("rowsOfUserAndCode");
        const QString code = "12345678901234567890";
        QTest::newRow("first scan") << ""
                                    << ""
                                    << "u1" << code << 0 << 1;
        QTest::newRow("same user, same code") << "u1" << code << "u1" << code << 1 << 1;
        // The same code under another user is a separate scan and is stored.
        QTest::newRow("another user, same code") << "u2" << code << "u1" << code << 0 << 1;
        QTest::newRow("quote") << ""
                               << ""
                               << "u'1"
                               << "12'34" << 0 << 1;
        QTest::newRow("quote held") << "u'1"
                                    << "12'34"
                                    << "u'1"
                                    << "12'34" << 1 << 1;
        // The SQL text is stored as a plain barcode, and the search that follows shows the table
        // still exists.
        QTest::newRow("sql text") << ""
                                  << ""
                                  << "u1"
                                  << "1'); drop table CodeRecord; --" << 0 << 1;
        // "u_" and "%" are stored as new values rather than matching the held row of u1.
        QTest::newRow("wildcards are plain text") << "u1" << code << "u_"
                                                  << "%" << 0 << 1;
    }

    void insertCodeRecord() {
        QFETCH(QString, heldByUser);
        QFETCH(QString, heldCode);
        QFETCH(QString, userId);
        QFETCH(QString, code);
        QFETCH(int, result);
        QFETCH(int, rowsOfUserAndCode);
        m_db.initDB();
        if (!heldByUser.isEmpty())
            QCOMPARE(m_db.InsertCodeRecord(record(heldByUser, heldCode)), 0);
        QCOMPARE(m_db.InsertCodeRecord(record(userId, code)), result);

        // State 0 rows of this user on T1: every one must carry this userId, and exactly one the
        // code.
        const QList<CodeRecord> stored = m_db.SearchCodeRecord(0, userId, "T1");
        int matching = 0;
        for (const CodeRecord &r : stored) {
            QCOMPARE(r.userId, userId);
            matching += r.barCode == code ? 1 : 0;
        }
        QCOMPARE(matching, rowsOfUserAndCode);
        // Every record in this test carries the default time and T1, so the first row shows those
        // fields were stored.
        QCOMPARE(stored.first().time, QString("2024-05-01"));
        QCOMPARE(stored.first().terminalCode, QString("T1"));
    }

    void updateCodeRecordMarksOnlyTheSendingAccount() {
        m_db.initDB();
        const QString code = "12345678901234567890";
        QCOMPARE(m_db.InsertCodeRecord(record("u1", code)), 0);
        QCOMPARE(m_db.InsertCodeRecord(record("u2", code)), 0);
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "99999999999999999999")), 0);

        // The call returns 0 even though no row changed.
        QCOMPARE(m_db.UpdateCodeRecord(1, "%", "u1"), 0); // a wildcard matches no code
        QCOMPARE(m_db.SearchCodeRecord(1, "u1", "T1").size(), 0);

        // Marks only u1's row with this code; u1's other code and u2's copy of the same code stay
        // at state 0.
        QCOMPARE(m_db.UpdateCodeRecord(1, code, "u1"), 0);
        const auto sent = m_db.SearchCodeRecord(1, "u1", "T1");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().barCode, code);
        QCOMPARE(m_db.SearchCodeRecord(0, "u1", "T1").size(), 1);
        QCOMPARE(m_db.SearchCodeRecord(0, "u2", "T1").size(), 1);
    }

    void markingARepliesCodesIsAllOrNothing() {
        m_db.initDB();
        for (const QString code : {"1", "2", "3"}) {
            QCOMPARE(m_db.InsertCodeRecord(record("u1", code)), 0);
            QCOMPARE(m_db.InsertCodeRecord(record("u2", code)), 0);
        }
        // The wildcard and the code u1 does not hold are passed over without failure, and u2's
        // copies of "1" and "3" stay unmarked.
        QCOMPARE(m_db.UpdateCodeRecords(1, {"1", "3", "%", "not held"}, "u1"), 0);
        QStringList sent;
        for (const CodeRecord &r : m_db.SearchCodeRecord(1, "u1", "T1"))
            sent << r.barCode;
        QCOMPARE(sent, QStringList({"1", "3"}));
        QCOMPARE(m_db.SearchCodeRecord(1, "u2", "T1").size(), 0);

        // A failure on the second code (here a trigger; in use a full disk or a crash) leaves the first
        // unmarked.
        QVERIFY(m_db.execSql("create trigger refuse before update on CodeRecord when new.barCode = '3' begin "
                             "select raise(abort, 'refused'); end"));
        QVERIFY(m_db.UpdateCodeRecords(1, {"2", "3"}, "u2") != 0);
        // None of u2's three rows is marked, so the update of "2" was undone with the refused one.
        QCOMPARE(m_db.SearchCodeRecord(1, "u2", "T1").size(), 0);
        QCOMPARE(m_db.SearchCodeRecord(0, "u2", "T1").size(), 3);
        // An empty list of codes is no failure.
        QCOMPARE(m_db.UpdateCodeRecords(1, {}, "u2"), 0);
    }

    void searchMatchesWholeValues() {
        m_db.initDB();
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "1", "2024-05-01")), 0);
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "2", "2024-05-02")), 0);
        // "u10" shares u1's prefix, yet the later search for u1 returns only its two rows.
        QCOMPARE(m_db.InsertCodeRecord(record("u10", "3", "2024-05-02")), 0);
        // "%" as user and terminal matches nothing, so values are compared whole, not as patterns.
        QCOMPARE(m_db.SearchCodeRecord(0, "%", "%").size(), 0);
        QCOMPARE(m_db.SearchCodeRecord(0, "u_", "T1").size(), 0);
        QCOMPARE(m_db.SearchCodeRecordWithTime("2024-05-%", 0, "u1", "T1").size(), 0);
        const auto day = m_db.SearchCodeRecordWithTime("2024-05-02", 0, "u1", "T1");
        QCOMPARE(day.size(), 1);
        QCOMPARE(day.first().barCode, QString("2"));
        // uid carries the row id from the table.
        QVERIFY(day.first().uid > 0);
        const auto all = m_db.SearchCodeRecord(0, "u1", "T1");
        QCOMPARE(all.size(), 2);
        QVERIFY(all.at(0).uid < all.at(1).uid); // table order
    }

    // A day's records counted, and read a stretch at a time: the stretches join up into the whole day in
    // table order, and only the user's, terminal's and state's records of that very day count.
    void dayIsCountedAndReadInStretches() {
        m_db.initDB();
        for (int i = 0; i < 25; ++i)
            QCOMPARE(m_db.InsertCodeRecord(record("u1", QString::number(i), "2024-05-02")), 0);
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "other day", "2024-05-01")), 0);
        QCOMPARE(m_db.InsertCodeRecord(record("u2", "other user", "2024-05-02")), 0);
        CodeRecord otherTerminal = record("u1", "other terminal", "2024-05-02");
        otherTerminal.terminalCode = "T2";
        QCOMPARE(m_db.InsertCodeRecord(otherTerminal), 0);
        CodeRecord sent = record("u1", "sent", "2024-05-02");
        sent.state = 1;
        QCOMPARE(m_db.InsertCodeRecord(sent), 0);

        // The counts follow the order of the days asked: 05-03 has none, 05-02 has the 25 state-0
        // rows of u1 on T1 (the other user, other terminal and sent record are left out), 05-01
        // has "other day", and "2024-05-%" matches no day.
        QCOMPARE(m_db.CountCodeRecordWithTime({"2024-05-03", "2024-05-02", "2024-05-01", "2024-05-%"}, 0,
                                              "u1", "T1"),
                 (QList<int>{0, 25, 1, 0}));
        // With state 1 only the "sent" record of that day counts.
        QCOMPARE(m_db.CountCodeRecordWithTime({"2024-05-02"}, 1, "u1", "T1"), QList<int>{1});

        const QList<CodeRecord> whole = m_db.SearchCodeRecordWithTime("2024-05-02", 0, "u1", "T1");
        QCOMPARE(whole.size(), 25);
        QList<CodeRecord> joined;
        // Offsets 0, 10 and 20 with 10 rows each give 10 + 10 + 5 = 25 rows, the last stretch cut
        // short at the end of the day.
        for (int from = 0; from < 30; from += 10)
            joined += m_db.SearchCodeRecordWithTime("2024-05-02", 0, "u1", "T1", from, 10);
        QCOMPARE(joined.size(), 25);
        for (int i = 0; i < 25; ++i)
            QCOMPARE(joined.at(i).uid, whole.at(i).uid);
        QVERIFY(whole.first().uid < whole.last().uid);
        // An offset at the end of the day gives an empty list.
        QCOMPARE(m_db.SearchCodeRecordWithTime("2024-05-02", 0, "u1", "T1", 25, 10).size(), 0);
    }

    void purgeRemovesEightDaysOldKeepsSeven_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("midday") << QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
        // 2024 is a leap year: from 1 March 00:01, seven days back is 23 February and eight days
        // back 22 February, so the day count has to cross 29 February.
        QTest::newRow("just after midnight, across a month")
            << QDateTime(QDate(2024, 3, 1), QTime(0, 1), Qt::UTC);
    }

    void purgeRemovesEightDaysOldKeepsSeven() {
        QFETCH(QDateTime, now);
        // The lambda copies now, so every call during the test sees the same fixed time.
        Clock::setNowFunction([now] { return now; });
        m_db.initDB();
        const QDate today = now.date();
        for (int daysAgo : {0, 7, 8, 9, 30})
            QCOMPARE(m_db.InsertCodeRecord(record("u1", QString::number(daysAgo),
                                                  today.addDays(-daysAgo).toString("yyyy-MM-dd"))),
                     0);
        m_db.DeleteCodeRecord();
        QStringList kept;
        for (const CodeRecord &r : m_db.SearchCodeRecord(0, "u1", "T1"))
            kept << r.barCode;
        // For the midday row, today is 10 March: the 3 March record (7 days) is kept and 2 March
        // (8 days) is removed, and both rows give the same split whatever the hour.
        QCOMPARE(kept, QStringList({"0", "7"}));
    }

    void unreadCountIgnoresFavouritesReadAndOtherUsers() {
        m_db.initDB();
        for (qint64 type : {1, 2, 3, 3})
            m_db.InsertMsg(message("138", type, 0));
        m_db.InsertMsg(message("138", 4, 0)); // favourite copy
        m_db.InsertMsg(message("138", 1, 1)); // read
        m_db.InsertMsg(message("139", 1, 0)); // another account
        // 4 = the messages of types 1, 2, 3 and 3; the type-4 copy, the read message and account
        // 139's are left out.
        QCOMPARE(m_db.SearchuUreadMsgCount("138"), 4);
        QCOMPARE(m_db.SearchuUreadMsgCount("138", 3), 2);
        // Asking for type 4 by name counts the favourite copy that the plain count skips.
        QCOMPARE(m_db.SearchuUreadMsgCount("138", 4), 1);
        // "%" is compared as a whole account name and matches none.
        QCOMPARE(m_db.SearchuUreadMsgCount("%"), 0);
        // Marks only account 138's type-3 messages read, so 4 − 2 = 2 remain while 139 keeps its
        // 1.
        m_db.UpdateMsgtoIsread(3, "138");
        QCOMPARE(m_db.SearchuUreadMsgCount("138"), 2);
        QCOMPARE(m_db.SearchuUreadMsgCount("139"), 1);
    }

    void messagesStoredWholeAndScopedToTheAccount() {
        m_db.initDB();
        OfMessage quoted = message("138", 2, 0, "2024-05-02 08:00");
        // A quote and SQL text in the content must come back unchanged and leave the other rows in
        // place.
        quoted.content = "it's '); delete from ofmessage; --";
        m_db.InsertMsg(quoted);
        m_db.InsertMsg(message("138", 2, 0, "2024-05-03 08:00"));
        m_db.InsertMsg(message("138", 2, 0, "2024-05-01 08:00"));
        m_db.InsertMsg(message("139", 2, 0, "2024-05-09 08:00"));

        const auto list = m_db.SearchMsgWithType(2, "138");
        QCOMPARE(list.size(), 3);
        // Messages come newest stime first: 05-03, then the quoted 05-02, then 05-01; 139's later
        // message is not in 138's list.
        QCOMPARE(list.at(0).stime, QString("2024-05-03 08:00"));
        // The third argument limits the list to its first two entries in the same order.
        const auto firstTwo = m_db.SearchMsgWithType(2, "138", 2);
        QCOMPARE(firstTwo.size(), 2);
        QCOMPARE(firstTwo.at(1).keyid, list.at(1).keyid);
        QCOMPARE(list.at(1).content, quoted.content);
        QCOMPARE(list.at(1).sender, QString("系统"));
        // Only the single newest message is returned.
        const auto last = m_db.SearchLastMsgWithType(2, "138");
        QCOMPARE(last.size(), 1);
        QCOMPARE(last.first().keyid, list.at(0).keyid);

        // The keyid belongs to account 138, so naming 139 changes nothing.
        m_db.UpdateMsgWithCollect(list.at(1).keyid, 1, "139"); // not this account's row
        QCOMPARE(m_db.SearchMsgWithType(2, "138").at(1).iscollect, 0);
        m_db.UpdateMsgWithCollect(list.at(1).keyid, 1, "138");
        QCOMPARE(m_db.SearchMsgWithType(2, "138").at(1).iscollect, 1);

        // A favourite copy: type 4, with msgid pointing at the original's keyid.
        OfMessage copy = list.at(1);
        copy.type = 4;
        copy.msgid = list.at(1).keyid;
        copy.username = "138";
        m_db.InsertMsg(copy);
        m_db.InsertMsg(message("138", 4, 0));
        // Of the two type-4 rows only one is returned, the one inserted last (msgid 0), although
        // the copy's stime is the later one.
        const auto newestCopy = m_db.SearchCollectMsg("138");
        QCOMPARE(newestCopy.size(), 1);
        QCOMPARE(newestCopy.first().msgid, 0);
        // Removes the copy by the original's keyid, leaving the other type-4 row.
        m_db.DeleteCollectWithMsgid(list.at(1).keyid, "138");
        QCOMPARE(m_db.SearchMsgWithType(4, "138").size(), 1);

        // Clears the favourite flag on account 138's messages.
        m_db.UpdateMsgCollectState("138");
        QCOMPARE(m_db.SearchMsgWithType(2, "138").at(1).iscollect, 0);
        // Deleting with the wrong account leaves the row; the call after it with the right account
        // removes it.
        m_db.DeleteOfmessageWithid(list.at(0).keyid, "139");
        QCOMPARE(m_db.SearchMsgWithType(2, "138").size(), 3);
        m_db.DeleteOfmessageWithid(list.at(0).keyid, "138");
        QCOMPARE(m_db.SearchMsgWithType(2, "138").size(), 2);
        // Removes account 138's type-2 messages only; 139's stays.
        m_db.DeleteMsgWithType(2, "138");
        QCOMPARE(m_db.SearchMsgWithType(2, "138").size(), 0);
        QCOMPARE(m_db.SearchMsgWithType(2, "139").size(), 1);
    }

    // A burst of pushes is stored in one transaction: every message with its own values, or none.
    void storingABurstIsAllOrNothing() {
        m_db.initDB();
        QList<OfMessage> burst;
        for (int i = 0; i < 3; ++i) {
            // i = 0 gives type 1 dated "2024-05-01 08:00" and i = 2 gives type 3 dated "2024-05-03
            // 08:00", so each message can be found alone by its type.
            OfMessage m = message("138", 1 + i, 0, QString("2024-05-0%1 08:00").arg(i + 1));
            m.sender = QString("发送%1").arg(i);
            m.msgtitle = QString("标题%1").arg(i);
            m.content = QString("内容'%1").arg(i);
            burst << m;
        }
        QCOMPARE(m_db.InsertMsgs(burst), 0);
        for (int i = 0; i < 3; ++i) {
            const QList<OfMessage> stored = m_db.SearchMsgWithType(1 + i, "138");
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored.first().sender, burst[i].sender);
            QCOMPARE(stored.first().msgtitle, burst[i].msgtitle);
            QCOMPARE(stored.first().content, burst[i].content);
            QCOMPARE(stored.first().stime, burst[i].stime);
            QCOMPARE(stored.first().unread, 0);
        }
        // An empty burst is no failure.
        QCOMPARE(m_db.InsertMsgs({}), 0);

        // A failure on the second message (here a trigger; in use a full disk or a crash) leaves the first
        // unstored too.
        QVERIFY(m_db.execSql("create trigger refuse before insert on ofmessage when new.content = 'x' begin "
                             "select raise(abort, 'refused'); end"));
        burst[1].content = "x";
        QVERIFY(m_db.InsertMsgs(burst) != 0);
        // Still 3, the rows of the first burst: no message of the refused burst was kept, neither
        // the one before the refused message nor the one after it.
        QCOMPARE(rowCount(m_db.getDBfile(), "select count(*) from ofmessage"), 3);
    }

    // A push delivered again (same identity, same account) is skipped, in a later batch or the same one;
    // the same identity of another account is another push. The table of messages keeps its exact form.
    void pushedMessagesAreStoredOncePerIdentity() {
        m_db.initDB();
        // Taken before any push, to show identities are not kept by changing the message table.
        const QString ofmessageBefore = schemaOf(m_db.getDBfile()).value("ofmessage");
        const auto pushed = [](const QString &username, const QString &identity, const QString &title) {
            OfMessage m = message(username, 1, 0);
            m.msgtitle = title;
            return PushedMessage{m, identity};
        };
        QList<int> stored;
        QCOMPARE(m_db.InsertPushedMsgs({pushed("138", "id-1", "一"), pushed("138", "id-2", "二"),
                                        pushed("138", "id-1", "一again")},
                                       &stored),
                 0);
        // The list receives the positions within the batch of the messages written: 0 and 1, while
        // position 2 repeats id-1 of the same batch and is skipped.
        QCOMPARE(stored, (QList<int>{0, 1}));
        QCOMPARE(m_db.InsertPushedMsgs({pushed("138", "id-2", "二again"), pushed("139", "id-2", "二139"),
                                        pushed("138", "id-3", "三")},
                                       &stored),
                 0);
        // Position 0 repeats 138's id-2 and is skipped; 139's id-2 and the new id-3 are stored.
        QCOMPARE(stored, (QList<int>{1, 2}));
        QStringList titles;
        for (const OfMessage &m : m_db.SearchMsgWithType(1, "138"))
            titles << m.msgtitle;
        // QStringList sorts by UTF-16 code unit, so the expected order follows character codes
        // rather than reading order.
        titles.sort();
        QCOMPARE(titles, (QStringList{"一", "三", "二"}));
        QCOMPARE(m_db.SearchMsgWithType(1, "139").size(), 1);
        QCOMPARE(schemaOf(m_db.getDBfile()).value("ofmessage"), ofmessageBefore);
    }

    // Identities older than the keeping time go with the next batch; younger ones still hold.
    void pushIdentitiesArePrunedByAge() {
        m_db.initDB();
        const QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        QDateTime now = start;
        // now is captured by reference, so assigning it moves the clock; cleanup removes this
        // function before now goes out of scope.
        Clock::setNowFunction([&now] { return now; });
        const auto pushed = [](const QString &identity) {
            return PushedMessage{message("138", 1, 0), identity};
        };
        QCOMPARE(m_db.InsertPushedMsgs({pushed("old")}), 0);
        // A day before the keeping time ends, "old" still holds: only "young" is stored, giving 2
        // messages.
        now = start.addDays(DatabaseUtil::PushIdentityKeepDays - 1);
        QCOMPARE(m_db.InsertPushedMsgs({pushed("young"), pushed("old")}), 0);
        QCOMPARE(rowCount(m_db.getDBfile(), "select count(*) from ofmessage"), 2);
        // "old" is now one second past the keeping time and is pruned by this batch, while
        // "young", stored later, still holds and is skipped, leaving 2 messages and one identity
        // row.
        now = start.addDays(DatabaseUtil::PushIdentityKeepDays).addSecs(1);
        QCOMPARE(m_db.InsertPushedMsgs({pushed("young")}), 0);
        QCOMPARE(rowCount(m_db.getDBfile(), "select count(*) from ofmessage"), 2);
        QCOMPARE(rowCount(m_db.getDBfile(), "select count(*) from pushidentity"), 1);
    }

    // A file an earlier version set up (no identity table) takes pushes; its other tables stay as they were.
    void pushesIntoAFileOfAnEarlierVersion() {
        {
            // No initDB here, so the file has only the version-1 layout.
            SqliteConnection db(m_db.getDBfile());
            for (const char *statement : VersionOneSchema)
                QVERIFY(db.exec(statement));
        }
        const QMap<QString, QString> before = schemaOf(m_db.getDBfile());
        QCOMPARE(m_db.InsertPushedMsgs({PushedMessage{message("138", 1, 0), "id-1"}}), 0);
        QMap<QString, QString> after = schemaOf(m_db.getDBfile());
        // remove returns how many entries it dropped, so 1 proves the identity table was added,
        // and the rest must equal the snapshot.
        QVERIFY(after.remove("pushidentity") == 1);
        QCOMPARE(after, before);
        QCOMPARE(rowCount(m_db.getDBfile(), "select count(*) from ofmessage"), 1);
    }

    // A NUL inside a text is kept with what follows it.
    void textWithANulIsStoredWhole() {
        m_db.initDB();
        OfMessage m = message("138", 1, 0);
        // The text is three UTF-16 units with the NUL in the middle.
        m.content = QString("a") + QChar(0) + QString("b");
        QCOMPARE(m_db.InsertPushedMsgs({PushedMessage{m, "nul"}}), 0);
        QCOMPARE(m_db.SearchMsgWithType(1, "138").value(0).content, m.content);
        // "a", NUL and "b" are one byte each in UTF-8, so the stored blob is 3 long; text cut at
        // the NUL would give 1. rowCount reads that length as its integer.
        QCOMPARE(rowCount(m_db.getDBfile(), "select length(cast(content as blob)) from ofmessage"), 3);
    }

    // The push writer waits for a lock another connection holds, past the screens' wait.
    void pushWriterWaitsForAHeldFile() {
        m_db.initDB();
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(m_db.getDBfile().toUtf8().constData(), &holder), SQLITE_OK);
        // "begin immediate" takes the write lock at once and holds it until commit.
        QCOMPARE(sqlite3_exec(holder, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        // The worker builds its own DatabaseUtil and so its own connection.
        QFuture<int> written = QtConcurrent::run([] {
            return DatabaseUtil().InsertPushedMsgs({PushedMessage{message("138", 1, 0), "held"}});
        });
        // Sleeping 300 ms past the ordinary busy wait: a writer that gave up after that wait would
        // already have finished with a failure.
        QThread::msleep(SqliteConnection::BusyTimeoutMs + 300);
        QVERIFY(!written.isFinished());
        QCOMPARE(sqlite3_exec(holder, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(holder);
        // Once the lock is released the waiting write must succeed, and its message becomes
        // readable.
        QCOMPARE(written.result(), 0);
        QCOMPARE(m_db.SearchMsgWithType(1, "138").size(), 1);
    }

    void nullTextReadsAsEmpty() {
        m_db.initDB();
        {
            SqliteConnection db(m_db.getDBfile());
            // Columns left out of these inserts are null, since the version-1 columns have no
            // defaults.
            QVERIFY(db.exec("insert into ofmessage(type, unread, username) values (1, 0, '138')"));
            QVERIFY(db.exec("insert into CodeRecord(userId, terminalCode, state) values ('u1', 'T1', 0)"));
        }
        const auto messages = m_db.SearchMsgWithType(1, "138");
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().sender.isEmpty() && messages.first().content.isEmpty());
        QVERIFY(m_db.SearchCodeRecord(0, "u1", "T1").first().barCode.isEmpty());
    }

    void infoValues() {
        // createDB makes the file without any tables.
        QVERIFY(m_db.createDB());
        QString value = "untouched";
        // With no v_info table the read fails and leaves value as it was.
        QVERIFY(!m_db.getDBInfoValueWithKey("db_version", value)); // no table yet
        QCOMPARE(value, QString("untouched"));
        m_db.initDB();
        // Insert refuses a key already present, while set below adds a key or replaces its value.
        QVERIFY(!m_db.insertDBInfoValueWithKey("db_version", "3")); // key taken
        QVERIFY(m_db.setDBInfoValueWithKey("k'ey", "v'1"));
        QVERIFY(m_db.setDBInfoValueWithKey("k'ey", "v'2"));
        QVERIFY(m_db.getDBInfoValueWithKey("k'ey", value));
        QCOMPARE(value, QString("v'2"));
    }

    void unopenableFileGivesFailureValues() {
        // A folder at the database path, so opening the file fails.
        QVERIFY(QDir().mkpath(m_db.getDBfile())); // a folder where the file should be
        QVERIFY(!m_db.createDB());
        QVERIFY(!m_db.execSql("select 1"));
        // Calls returning a number give -1 on failure, calls returning a list give an empty one.
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "1")), -1);
        QCOMPARE(m_db.UpdateCodeRecord(1, "1", "u1"), -1);
        QCOMPARE(m_db.SearchuUreadMsgCount("138"), -1);
        QCOMPARE(m_db.SearchuUreadMsgCount("138", 1), -1);
        QVERIFY(m_db.SearchCodeRecord(0, "u1", "T1").isEmpty());
        QVERIFY(m_db.SearchMsgWithType(1, "138").isEmpty());
        m_db.initDB(); // must not crash
    }

    // A read says whether it read everything, or stopped at a file another connection holds or at a file
    // that cannot be opened: what it returns then is no answer.
    void readsSayHowTheyEnded_data() {
        QTest::addColumn<QString>("file");
        // Each row names how the file is prepared and the ReadResult every read below must report.
        QTest::addColumn<DatabaseUtil::ReadResult>("expected");
        QTest::newRow("readable") << "sound" << DatabaseUtil::ReadResult::Read;
        QTest::newRow("held by another connection") << "held" << DatabaseUtil::ReadResult::Held;
        QTest::newRow("a folder in its place") << "folder" << DatabaseUtil::ReadResult::Failed;
    }
    void readsSayHowTheyEnded() {
        QFETCH(QString, file);
        QFETCH(DatabaseUtil::ReadResult, expected);
        const QString path = m_db.getDBfile();
        if (file == "folder") {
            // In the folder case there is no file at all.
            QVERIFY(QDir().mkpath(path));
        } else {
            m_db.initDB();
            m_db.InsertMsg(message("138", 1, 0));
        }
        sqlite3 *holder = nullptr;
        // The guard closes holder on every exit, including a failed QCOMPARE; sqlite3_close on a
        // null pointer does nothing.
        const auto letGo = qScopeGuard([&] { sqlite3_close(holder); });
        if (file == "held") {
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
            // In WAL mode an ordinary write transaction does not stop readers, so the holder takes
            // exclusive locking mode before its exclusive transaction.
            QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                                  nullptr),
                     SQLITE_OK);
        }
        const bool read = expected == DatabaseUtil::ReadResult::Read;
        // Each starts from the opposite answer, so that one it leaves as it was shows.
        const auto unlike = [&] {
            return read ? DatabaseUtil::ReadResult::Failed : DatabaseUtil::ReadResult::Read;
        };
        DatabaseUtil::ReadResult result = unlike();
        // One type-1 message is stored, so a full read returns 1.
        QCOMPARE(m_db.SearchMsgWithType(1, "138", -1, &result).size(), read ? 1 : 0);
        QCOMPARE(result, expected);
        result = unlike();
        QCOMPARE(m_db.SearchLastMsgWithType(1, "138", &result).size(), read ? 1 : 0);
        QCOMPARE(result, expected);
        result = unlike();
        // There are no type-4 rows, so the list is empty in every case and only result tells the
        // cases apart.
        QVERIFY(m_db.SearchCollectMsg("138", &result).isEmpty());
        QCOMPARE(result, expected);
        result = unlike();
        // A readable file gives 1, a held one 0 and the folder -1, so the held count alone looks
        // like an empty table; result is what tells them apart.
        QCOMPARE(m_db.SearchuUreadMsgCount("138", 1, &result), read ? 1 : file == "folder" ? -1 : 0);
        QCOMPARE(result, expected);
    }

    void missingTablesGiveFailureValuesAndLeaveNoHandleOpen() {
        QVERIFY(m_db.createDB());
        // On a file without tables the unread count gives 0, not the -1 of a file that cannot be
        // opened.
        QCOMPARE(m_db.SearchuUreadMsgCount("138"), 0);
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "1")), -1);
        // The update on a missing table returns a positive value.
        QVERIFY(m_db.UpdateCodeRecord(1, "1", "u1") > 0);
        QVERIFY(m_db.SearchCodeRecord(0, "u1", "T1").isEmpty());
        QVERIFY(!m_db.execSql("delete from nowhere"));
        m_db.DeleteMsgWithType(1, "138");
        // After all these failing calls no descriptor is left open on the file.
        QCOMPARE(openHandlesOn(m_db.getDBfile()), 0);

        m_db.initDB();
        m_db.InsertMsg(message("138", 1, 0));
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "1")), 0);
        // After set-up the same scan twice gives 0, then 1 for the refused repeat.
        QCOMPARE(m_db.InsertCodeRecord(record("u1", "1")), 1);
        QCOMPARE(m_db.SearchMsgWithType(1, "138").size(), 1);
        QCOMPARE(openHandlesOn(m_db.getDBfile()), 0);
    }

    void countOnBackgroundThreadWhileScanning() {
        m_db.initDB();
        // Atomic because the worker reads the flag while this thread clears it.
        std::atomic_bool scanning = true;
        QSemaphore counting;
        QFuture<QList<int>> counts = QtConcurrent::run([&scanning, &counting] {
            DatabaseUtil own; // the home page's instance, used off the main thread
            QList<int> seen;
            while (scanning) {
                seen << own.SearchuUreadMsgCount("138");
                // Released after the first count only, so the semaphore is given once.
                if (seen.size() == 1)
                    counting.release();
            }
            return seen;
        });
        // A loaded machine may start the thread late: the scan begins once the counts run.
        counting.acquire();
        // 150 scans and 150 unread messages, each written by its own call while the worker keeps
        // counting.
        for (int i = 0; i < 150; ++i) {
            QCOMPARE(m_db.InsertCodeRecord(record("u1", QString::number(i))), 0);
            m_db.InsertMsg(message("138", 1, 0));
        }
        // Ends the worker's loop; result() then waits for it to return its counts.
        scanning = false;
        const QList<int> seen = counts.result();
        QVERIFY(!seen.isEmpty());
        // A count never goes back and never exceeds the number of messages written.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] >= seen[i - 1] && seen[i] <= 150, qPrintable(QString::number(seen[i])));
        QCOMPARE(m_db.SearchuUreadMsgCount("138"), 150);
        QCOMPARE(rowCount(m_db.getDBfile(), "select count(*) from CodeRecord"), 150);
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application, and the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDatabaseUtil)
#include "tst_databaseutil.moc"
