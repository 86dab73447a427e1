/*
 * Tests how the database set-up copes with a file that is damaged, locked by someone else, or
 * replaced by a link. Each test fills a file in a fresh temporary data folder, then breaks, locks
 * or links it, runs initDB, and checks what was moved aside, what was carried over, what was
 * logged, and that the file works again. The helpers read the file directly, through the SQLite C
 * API (tableRows, leafPages) or by parsing raw page bytes (rowIdsOnPage, readVarint). Expectations
 * therefore come from the file itself, not from the code under test. The same executable doubles
 * as the second process of the lock tests: main sends "--hold-locked" arguments to holdLocked
 * before any test machinery starts.
 */
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "store/DatabaseRecovery.h"
#include "store/DatabaseUtil.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Every record and message is tied to this user and terminal, so the later searches by User and
// Terminal return exactly the rows these tests wrote.
const QString User = QStringLiteral("77");
const QString Terminal = QStringLiteral("T1");

// The damaged files moved aside (without the write-ahead log and index files that go with them).
QStringList damagedFiles() {
    // Each move aside can leave -wal and -shm companions with the same prefix; dropping them
    // leaves one entry per moved database.
    QStringList files = QDir(AppPaths::documents()).entryList({"venora.sqlite.damaged-*"}, QDir::Files);
    files.removeIf([](const QString &name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
    return files;
}
// Count of records written with state 0; fillDatabase writes 20 more with state 1, and only the
// state-0 ones are counted as unsent later.
constexpr int Unsent = 3000;

QString code(int i) {
    // Gives a 20-digit bar code: "1" then i padded with zeros to 19 digits, so code(42) is "1" +
    // "0000000000000000042". The leading '1' is what launchRecoversTheFile checks on carried
    // records, and it tells them apart from the fresh "9999…" one.
    return QStringLiteral("1%1").arg(i, 19, 10, QLatin1Char('0'));
}

// A set-up file with `Unsent` unsent records, 20 sent ones and a message.
void fillDatabase(const QString &path) {
    // initDB runs first so the tables exist before the raw connection inserts into them.
    DatabaseUtil database;
    database.initDB();
    SqliteConnection db(path);
    // One transaction for all 3020 inserts, committed together below.
    db.exec("begin");
    for (int i = 0; i < Unsent + 20; ++i) {
        SqliteStatement insert(
            db, "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)");
        insert.bind(1, User)
            .bind(2, code(i))
            .bind(3, Terminal)
            .bind(4, i < Unsent ? 0 : 1)
            .bind(5, "2026-12-10");
        insert.step();
    }
    db.exec("commit");
    // The message goes through DatabaseUtil rather than raw SQL, so it is stored the way the
    // application stores messages.
    OfMessage message;
    message.msgtitle = QStringLiteral("通知");
    message.type = 1;
    message.username = User;
    database.InsertMsg(message);
}

// For "truncated", "zero-filled", "foreign" and "scrambled pages" the bytes are broken; any other
// kind must read "drop <table>", and mid(5) strips "drop ", so "drop CodeRecord" drops CodeRecord
// through SQL and leaves a readable file.
void damage(const QString &path, const QString &kind) {
    QFile file(path);
    if (kind == "truncated") {
        // QVERIFY inside a void helper only returns from the helper; the calling test goes on.
        QVERIFY(file.resize(file.size() / 2));
    } else if (kind == "zero-filled") {
        const qint64 size = file.size();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, '\0'));
    } else if (kind == "foreign") {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\x89PNG\r\n\x1a\n this is a picture, not a database");
    } else if (kind == "scrambled pages") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // Overwrites 4096-byte blocks from the middle, skipping two blocks between each. For a
        // 1,000,000-byte file the blocks start at 500000, 512288, 524576 and so on, stopping
        // before one would pass the end.
        for (qint64 at = size / 2; at + 4096 <= size; at += 3 * 4096) {
            file.seek(at);
            file.write(QByteArray(4096, '\x5a'));
        }
    } else {
        SqliteConnection db(path);
        QVERIFY(db.exec(("drop table " + kind.mid(5)).toUtf8().constData()));
    }
}

// The second process of the lock tests: holds the file with an exclusive lock, says "held", and lets go
// after `holdMs` (or, when negative, once its standard input closes).
int holdLocked(const char *path, int holdMs) {
    // Returns 1 without printing "held" if the file cannot be opened or locked, so the parent's
    // wait for "held" fails instead of the test running unlocked.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        return 1;
    // The flush is needed because standard output to a pipe is buffered, and the parent blocks
    // until it can read this line.
    std::printf("held\n");
    std::fflush(stdout);
    // With a negative holdMs the loop reads until end of input, which arrives when the parent
    // closes its write channel.
    if (holdMs >= 0)
        QThread::msleep(holdMs);
    else
        while (std::getchar() != EOF) {
        }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// 49 messages beside the one of fillDatabase(), each with its own title.
void addMessages(DatabaseUtil &database) {
    // i runs from 1 to 49 and the type cycles 2, 3, 1 (i=1 gives 2, i=3 gives 1). With the type-1
    // message of fillDatabase that makes 50, all inside the types messageTitles searches.
    for (int i = 1; i < 50; ++i) {
        OfMessage message;
        message.msgtitle = QStringLiteral("通知%1").arg(i);
        message.content = QStringLiteral("内容%1").arg(i);
        message.type = 1 + i % 3;
        message.username = User;
        database.InsertMsg(message);
    }
}

// Joins title and content over types 1 to 3, then sorts them, so two lists compare equal whatever
// order the searches return.
QStringList messageTitles(DatabaseUtil &database) {
    QStringList titles;
    for (int type = 1; type <= 3; ++type) {
        for (const OfMessage &message : database.SearchMsgWithType(type, User))
            titles << message.msgtitle + "/" + message.content;
    }
    titles.sort();
    return titles;
}

// The rows of a table as text, by row id: every column, so that a changed value or a lost star shows.
QMap<qint64, QString> tableRows(const QString &path, const char *table, const char *columns,
                                const char *key = "Id") {
    // Each value is prefixed with its SQLite storage type, so a number that came back as text, or
    // a value that became NULL, no longer matches. Column 0 is the key and is skipped in the value
    // loop.
    QMap<qint64, QString> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    const QByteArray sql =
        QByteArray("select ") + key + ", " + columns + " from " + table + " order by " + key;
    sqlite3_prepare_v2(db, sql.constData(), -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) {
        QStringList values;
        for (int column = 1; column < sqlite3_column_count(query); ++column)
            values << QString::number(sqlite3_column_type(query, column)) + ":" +
                          QString::fromUtf8(
                              reinterpret_cast<const char *>(sqlite3_column_text(query, column)));
        rows.insert(sqlite3_column_int64(query, 0), values.join('|'));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}
// Every stored message column, including the star (iscollect), the read mark (unread) and msgid,
// which links a favourite copy to its message.
const char *const MessageColumns =
    "sender, msgtitle, content, stime, type, unread, iscollect, msgid, username";
const char *const RecordColumns = "userId, barCode, terminalCode, state, time";
const char *const IdentityColumns = "username, identity, storedAt";

// The leaf pages of a table or index, in file order.
QList<int> leafPages(const QString &path, const QString &name) {
    QList<int> pages;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "select pageno from dbstat where name = ? and pagetype = 'leaf' order by pageno",
                       -1, &query, nullptr);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(query, 1, utf8.constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(query) == SQLITE_ROW)
        pages << sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
    sqlite3_close(db);
    return pages;
}

// Decodes an SQLite varint and advances `at` past it. Each of the first eight bytes gives 7 bits,
// with its high bit meaning "more follows"; a ninth byte gives all 8 bits. For 0x81 0x00: value
// becomes 1, then (1<<7)|0 = 128.
quint64 readVarint(const uchar *&at) {
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        const uchar byte = *at++;
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

// The row ids a table leaf page holds, read from its cells (each begins with its payload size and row id).
QSet<qint64> rowIdsOnPage(const QByteArray &file, int page) {
    // Page size is stored big-endian at bytes 16 and 17 of the file header.
    const int pageSize = int(quint8(file[16])) << 8 | quint8(file[17]);
    // Page numbers start at 1, so page n begins at (n-1) × pageSize.
    const auto *base = reinterpret_cast<const uchar *>(file.constData()) + qsizetype(page - 1) * pageSize;
    // Page 1 starts with the 100-byte file header, and its page header follows that.
    const uchar *header = base + (page == 1 ? 100 : 0);
    QSet<qint64> ids;
    // The cell count is at header offsets 3 and 4. Leaf headers are 8 bytes, so the 2-byte cell
    // offsets start at offset 8, measured from the start of the page.
    const int cells = header[3] << 8 | header[4];
    for (int cell = 0; cell < cells; ++cell) {
        const uchar *at = base + (header[8 + 2 * cell] << 8 | header[9 + 2 * cell]);
        // The first varint of a table leaf cell is the payload size, skipped here; the second is
        // the row id.
        readVarint(at);
        ids.insert(qint64(readVarint(at)));
    }
    return ids;
}

// Fills the whole page with one repeated byte, destroying its header and every cell on it.
void overwritePage(const QString &path, int page, int pageSize) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(qint64(page - 1) * pageSize));
    file.write(QByteArray(pageSize, '\x5a'));
}

// Collects every log line while keepLogLine is installed as the message handler. Each test clears
// it first and restores the previous handler right after initDB.
QStringList logged;
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &message) {
    logged << message;
}

} // namespace

// Each slot runs against its own temporary data folder, set in init.
class TestDatabaseRecovery : public QObject {
    Q_OBJECT
private slots:
    // The fixed clock makes the moved-aside name predictable: 2026-12-13 00:05:09 gives
    // "damaged-20261213-000509", as checked in launchRecoversTheFile.
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        AppPaths::setDataFolder(m_home->path());
        AppPaths::ensureCreated();
        Clock::setNowFunction([] { return QDateTime(QDate(2026, 12, 13), QTime(0, 5, 9)); });
    }
    // Replacing m_home in the next init destroys the previous QTemporaryDir, which removes its
    // folder.
    void cleanup() {
        Clock::setNowFunction({});
        AppPaths::setDataFolder(QString());
    }

    // Only the four kinds that break bytes are moved aside; dropping a table leaves a readable
    // file. All unsent records are expected only where the scan table and its bytes are untouched.
    void launchRecoversTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("movedAside");
        QTest::addColumn<bool>("allUnsentKept");
        QTest::newRow("sound file") << "none" << false << true;
        QTest::newRow("truncated") << "truncated" << true << false;
        QTest::newRow("zero-filled") << "zero-filled" << true << false;
        QTest::newRow("foreign file") << "foreign" << true << false;
        QTest::newRow("scrambled pages") << "scrambled pages" << true << false;
        QTest::newRow("scan table dropped") << "drop CodeRecord" << false << false;
        QTest::newRow("message table dropped") << "drop ofmessage" << false << true;
        QTest::newRow("version table dropped") << "drop v_info" << false << true;
    }
    void launchRecoversTheFile() {
        QFETCH(QString, kind);
        QFETCH(bool, movedAside);
        QFETCH(bool, allUnsentKept);
        DatabaseUtil database;
        const QString path = database.getDBfile();
        fillDatabase(path);
        if (kind != "none")
            damage(path, kind);
        // Read after the damage but before initDB, so the moved file can be compared with exactly
        // what it was; empty if the file cannot be opened.
        const QByteArray damagedBytes = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        database.initDB();

        // The damaged file is kept whole beside the new one, named with the time.
        const QStringList aside = damagedFiles();
        QCOMPARE(aside.size(), movedAside ? 1 : 0);
        if (movedAside) {
            QCOMPARE(aside.first(), QStringLiteral("venora.sqlite.damaged-20261213-000509"));
            QFile kept(AppPaths::documents() + "/" + aside.first());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), damagedBytes);
        }

        // Scanning and messages work again, and what could be read of the unsent records is there, unchanged.
        CodeRecord fresh;
        fresh.userId = User;
        fresh.barCode = QStringLiteral("99999999999999999999");
        fresh.terminalCode = Terminal;
        fresh.time = QStringLiteral("2026-12-13");
        // InsertCodeRecord returns 0 on success here and -1 on failure in linksAreNeverFollowed.
        QCOMPARE(database.InsertCodeRecord(fresh), 0);
        OfMessage message;
        message.type = 2;
        message.username = User;
        database.InsertMsg(message);
        // fillDatabase wrote only a type-1 message, so the one just inserted is the only type-2
        // message for User.
        QCOMPARE(database.SearchuUreadMsgCount(User, 2), 1);

        const QList<CodeRecord> unsent = database.SearchCodeRecord(0, User, Terminal);
        // The fresh record comes back among the state-0 rows, so one is subtracted. The loop below
        // expects the carried records first in the result.
        const int carried = int(unsent.size()) - 1;
        if (allUnsentKept)
            QCOMPARE(carried, Unsent);
        else
            QVERIFY(carried <= Unsent);
        // These two kinds leave the first part of the file intact, so some records must survive.
        if (kind == "truncated" || kind == "scrambled pages")
            QVERIFY2(carried > 0, "records before the damage are readable");
        for (int i = 0; i < carried; ++i) {
            QVERIFY(unsent[i].barCode.startsWith('1'));
            QCOMPARE(unsent[i].state, 0);
            QCOMPARE(unsent[i].time, QStringLiteral("2026-12-10"));
        }

        // A second launch finds a sound file and changes nothing.
        database.initDB();
        QCOMPARE(damagedFiles(), aside);
        QCOMPARE(database.SearchCodeRecord(0, User, Terminal).size(), unsent.size());
    }

    // A file another program or connection holds locked is not a damaged one: it is waited for and, while
    // still locked, kept as it is with every unsent scan and message, and nothing is set up.
    void lockedFileIsWaitedForAndKept_data() {
        QTest::addColumn<QString>("holder");
        // holdMs goes to the holder process. scale goes to Clock::setScale while initDB runs and
        // is reset to 1.0 afterwards.
        QTest::addColumn<int>("holdMs"); // negative: until the test lets go
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("stillLocked");
        QTest::newRow("another process") << "process" << -1 << 0.1 << true;
        QTest::newRow("another connection") << "connection" << -1 << 0.1 << true;
        // The holder lets go after 300 ms, during initDB's wait, so initDB is expected to succeed.
        QTest::newRow("let go during the wait") << "process" << 300 << 1.0 << false;
    }
    void lockedFileIsWaitedForAndKept() {
        QFETCH(QString, holder);
        QFETCH(int, holdMs);
        QFETCH(double, scale);
        QFETCH(bool, stillLocked);
        DatabaseUtil database;
        const QString path = database.getDBfile();
        fillDatabase(path);
        addMessages(database);
        const QList<CodeRecord> unsentBefore = database.SearchCodeRecord(0, User, Terminal);
        const QStringList messagesBefore = messageTitles(database);
        QCOMPARE(unsentBefore.size(), Unsent);
        QCOMPARE(messagesBefore.size(), 50);

        QProcess process;
        sqlite3 *connection = nullptr;
        // Ensures the holder is released and the connection closed even when a QVERIFY returns
        // early. Closing the write channel ends a holder waiting for end of input, and
        // sqlite3_close on null does nothing.
        const auto letGo = qScopeGuard([&] {
            process.closeWriteChannel();
            process.waitForFinished();
            sqlite3_close(connection);
        });
        if (holder == "process") {
            // Starts this same test binary again; main sends it to holdLocked.
            process.start(QCoreApplication::applicationFilePath(),
                          {"--hold-locked", path, QString::number(holdMs)});
            // Waiting for "held" makes sure the lock is taken before initDB runs.
            QVERIFY(process.waitForReadyRead(10000));
            QCOMPARE(process.readAll(), QByteArray("held\n"));
        } else {
            // The holder is a second connection in this process, taking an exclusive lock the same
            // way holdLocked does.
            QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(connection, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
        }

        Clock::setScale(scale);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(1.0); });
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
        const bool ready = database.initDB();
        qInstallMessageHandler(previous);

        // initDB reports ready exactly when the lock was let go in time.
        QCOMPARE(ready, !stillLocked);
        QCOMPARE(damagedFiles(), QStringList());
        QVERIFY(QFile::exists(path));
        // Giving up on a lock must produce one line mentioning "locked" and none mentioning
        // "damaged".
        const QStringList told = logged.filter("locked");
        QCOMPARE(told.size(), stillLocked ? 1 : 0);
        for (const QString &line : logged) {
            QVERIFY2(!line.contains("damaged"), qPrintable(line));
            QVERIFY(line.size() < 200);
        }

        // The lock is released before reading back. std::exchange nulls the connection so the
        // scope guard's close does nothing.
        process.closeWriteChannel();
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(10000));
        sqlite3_close(std::exchange(connection, nullptr));
        const QList<CodeRecord> unsentAfter = database.SearchCodeRecord(0, User, Terminal);
        QCOMPARE(unsentAfter.size(), Unsent);
        // Compared by position, so both order and content must be unchanged.
        for (int i = 0; i < Unsent; ++i) {
            QCOMPARE(unsentAfter[i].barCode, unsentBefore[i].barCode);
            QCOMPARE(unsentAfter[i].time, unsentBefore[i].time);
        }
        QCOMPARE(messageTitles(database), messagesBefore);
    }

    // Damaged pages lose the rows they hold and no others: every other message (with its star, its read
    // mark, and favourite copies still naming their message) and every other scan, sent or not, is carried
    // over as it was, and the report says that something could not be. A damaged index loses nothing.
    void damagedPagesLoseOnlyTheirRows_data() {
        // A name listed twice loses two different leaf pages.
        QTest::addColumn<QStringList>("damagedLeaves"); // a leaf page from the middle of each
        QTest::addColumn<bool>("lost");
        QTest::addColumn<int>("identities"); // of pushes stored lately; 0: a file that never stored one
        QTest::newRow("two message pages and a scan page")
            << QStringList{"ofmessage", "ofmessage", "CodeRecord"} << true << 300;
        QTest::newRow("a message index page") << QStringList{"ofmessage_user_type_time"} << false << 0;
    }
    void damagedPagesLoseOnlyTheirRows() {
        QFETCH(QStringList, damagedLeaves);
        QFETCH(bool, lost);
        QFETCH(int, identities);
        DatabaseUtil database;
        const QString path = database.getDBfile();
        database.initDB();
        {
            SqliteConnection db(path);
            db.exec("begin");
            // 2000 messages. Every 50th is type 4 with msgid i-1, naming the one before it. Odd i
            // belongs to User. The day is 1 + i % 12, so i=11 gives "12" and i=12 gives "01".
            for (int i = 1; i <= 2000; ++i) {
                // Every seventh is starred, every third read; every 50th has a favourite copy, which follows
                // it.
                SqliteStatement insert(db, "insert into ofmessage(sender,msgtitle,content,stime,type,unread,"
                                           "iscollect,msgid,username) values (?,?,?,?,?,?,?,?,?)");
                insert.bind(1, "admin")
                    .bind(2, QString("通知%1").arg(i))
                    .bind(3, QString("内容 '%1'").arg(i))
                    .bind(4, QString("2026-12-%1 08:00:00").arg(1 + i % 12, 2, 10, QChar('0')))
                    .bind(5, i % 50 == 0 ? 4 : 1 + i % 3)
                    .bind(6, i % 3 == 0 ? 1 : 0)
                    .bind(7, i % 7 == 0 ? 1 : 0)
                    .bind(8, i % 50 == 0 ? i - 1 : 0)
                    .bind(9, i % 2 ? User : QStringLiteral("13800000002"));
                QCOMPARE(insert.step(), SQLITE_DONE);
            }
            for (int i = 0; i < 1050; ++i) {
                SqliteStatement insert(
                    db, "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)");
                insert.bind(1, User)
                    .bind(2, code(i))
                    .bind(3, Terminal)
                    .bind(4, i % 21 == 20 ? 1 : 0)
                    .bind(5, "2026-12-12");
                QCOMPARE(insert.step(), SQLITE_DONE);
            }
            // The identities of pushes stored lately, as the push writer keeps them.
            if (identities > 0)
                db.exec("create table if not exists pushidentity (username text not null, identity text not "
                        "null, storedAt integer not null, primary key (username, identity))");
            for (int i = 0; i < identities; ++i) {
                SqliteStatement insert(db,
                                       "insert into pushidentity(username,identity,storedAt) values (?,?,?)");
                insert.bind(1, User).bind(2, QString("stanza-%1").arg(i)).bind(3, 1797000000 + i);
                QCOMPARE(insert.step(), SQLITE_DONE);
            }
            db.exec("commit");
            // The truncating checkpoint moves everything from the write-ahead log into the main
            // file, so the byte edits below hit pages that hold the rows.
            db.exec("pragma wal_checkpoint(truncate)");
        }
        const QMap<qint64, QString> identitiesBefore =
            tableRows(path, "pushidentity", IdentityColumns, "rowid");
        QCOMPARE(identitiesBefore.size(), identities);
        const QMap<qint64, QString> messagesBefore = tableRows(path, "ofmessage", MessageColumns);
        const QMap<qint64, QString> recordsBefore = tableRows(path, "CodeRecord", RecordColumns);
        QCOMPARE(messagesBefore.size(), 2000);
        QCOMPARE(recordsBefore.size(), 1050);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // Page size from the file header, as in rowIdsOnPage.
        const int pageSize = int(quint8(bytes[16])) << 8 | quint8(bytes[17]);
        QSet<qint64> lostMessages;
        QSet<qint64> lostRecords;
        QMap<QString, int> taken;
        for (const QString &name : damagedLeaves) {
            const QList<int> leaves = leafPages(path, name);
            // More than six leaves are needed so the pages picked at one and two thirds are inner
            // pages and distinct.
            QVERIFY(leaves.size() > 6);
            // Picks the leaf at size/3 × (1 + times this name was taken). With 30 leaves, the
            // first ofmessage page is leaf 10 and the second is leaf 20. The last leaf is never
            // picked, so message 2000 survives.
            const int page = leaves.at(leaves.size() / 3 * (1 + taken[name]++));
            // Row ids come from the snapshot `bytes`, so earlier overwrites do not change them.
            // Index pages add nothing to the lost sets.
            if (name == "ofmessage")
                lostMessages += rowIdsOnPage(bytes, page);
            else if (name == "CodeRecord")
                lostRecords += rowIdsOnPage(bytes, page);
            overwritePage(path, page, pageSize);
        }
        // Only damage to table pages is expected to lose rows; a damaged index must lose none.
        QCOMPARE(lostMessages.isEmpty() && lostRecords.isEmpty(), !lost);

        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
        DatabaseRecovery::Report report;
        QVERIFY(database.initDB(&report));
        qInstallMessageHandler(previous);

        // A damaged index still counts as damage and moves the file aside.
        QVERIFY(report.damaged);
        QCOMPARE(damagedFiles().size(), 1);
        QMap<qint64, QString> messagesExpected = messagesBefore;
        // Expected rows are the earlier rows minus those on the overwritten pages, with every
        // column unchanged.
        messagesExpected.removeIf([&](auto row) { return lostMessages.contains(row.key()); });
        QMap<qint64, QString> recordsExpected = recordsBefore;
        recordsExpected.removeIf([&](auto row) { return lostRecords.contains(row.key()); });
        QCOMPARE(tableRows(path, "ofmessage", MessageColumns), messagesExpected);
        QCOMPARE(tableRows(path, "CodeRecord", RecordColumns), recordsExpected);
        QCOMPARE(report.carriedMessages, int(messagesExpected.size()));
        QCOMPARE(report.carriedRecords, int(recordsExpected.size()));
        // Only the values are compared, in key order, so the identities may get new row ids but
        // must keep their order and content.
        QCOMPARE(tableRows(path, "pushidentity", IdentityColumns, "rowid").values(),
                 identitiesBefore.values());
        QCOMPARE(report.carriedIdentities, identities);
        QCOMPARE(report.lostData(), lost);
        // What SQLite said of the file reaches the log bounded, on lines of their own.
        for (const QString &line : logged)
            QVERIFY2(line.size() < 1000 && !line.contains('\n'), qPrintable(line.left(200)));

        // Messages go on from where the carried ones end.
        OfMessage message;
        message.type = 1;
        message.username = User;
        database.InsertMsg(message);
        // Message 2000 was carried, so the next message gets id 2001.
        QCOMPARE(tableRows(path, "ofmessage", MessageColumns).lastKey(), 2001);
    }

    // The check's own words about a damaged file (many lines of them) reach the log escaped and cut short.
    void integrityTextIsLoggedBoundedAndEscaped() {
        DatabaseUtil database;
        const QString path = database.getDBfile();
        fillDatabase(path);
        damage(path, "scrambled pages");
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
        database.initDB();
        qInstallMessageHandler(previous);
        // The scrambled file must be reported as damaged on at least one line, and no line may
        // contain a line break or reach 1200 characters.
        const QStringList told = logged.filter("damaged");
        QVERIFY(!told.isEmpty());
        for (const QString &line : logged) {
            QVERIFY2(!line.contains('\n') && !line.contains('\r'), qPrintable(line.left(200)));
            QVERIFY2(line.size() < 1200, qPrintable(line.left(200)));
        }
    }

    // A link where the file belongs is never opened or written through, whatever points at it: the launch
    // moves it aside and sets up a file of its own, and an operation that meets one later fails.
    void linksAreNeverFollowed_data() {
        // name is the file replaced by a link; atLaunch tells whether initDB meets the link or a
        // later operation does.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("atLaunch");
        QTest::newRow("database at launch") << "venora.sqlite" << true;
        QTest::newRow("write-ahead log at launch") << "venora.sqlite-wal" << true;
        QTest::newRow("journal at launch") << "venora.sqlite-journal" << true;
        QTest::newRow("database after launch") << "venora.sqlite" << false;
    }
    void linksAreNeverFollowed() {
        QFETCH(QString, name);
        QFETCH(bool, atLaunch);
        DatabaseUtil database;
        const QString path = database.getDBfile();
        fillDatabase(path);
        // What the link points at: a copy of the file kept elsewhere, readable by others.
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("copy.sqlite");
        QVERIFY(QFile::copy(path, victim));
        QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));
        const QByteArray victimBytes = [&] {
            QFile file(victim);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const QString link = AppPaths::documents() + "/" + name;
        // For the database itself, the real file is renamed out of the way so the link takes its
        // name. For a companion file, the real database stays in place.
        if (name == "venora.sqlite")
            QVERIFY(QFile::rename(path, path + ".mine"));
        QVERIFY(QFile::link(victim, link));

        CodeRecord record;
        record.userId = User;
        record.barCode = QStringLiteral("99999999999999999999");
        record.terminalCode = Terminal;
        record.time = QStringLiteral("2026-12-13");
        if (atLaunch) {
            DatabaseRecovery::Report report;
            QVERIFY(database.initDB(&report));
            // A link at launch must be reported, and counted as lost data.
            QVERIFY(report.link);
            QVERIFY(report.lostData());
            // The link itself lies beside the file now, still pointing where it did.
            const QStringList aside =
                QDir(AppPaths::documents()).entryList({name + ".damaged-*"}, QDir::System | QDir::Files);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(QFileInfo(AppPaths::documents() + "/" + aside.first()).symLinkTarget(), victim);
            QVERIFY(!AppPaths::isLink(link));
            QCOMPARE(database.InsertCodeRecord(record), 0);
            // A sound file whose companion was a link keeps what it holds.
            if (name != "venora.sqlite")
                QCOMPARE(database.SearchCodeRecord(0, User, Terminal).size(), Unsent + 1);
        } else {
            // Here initDB already ran inside fillDatabase, before the link replaced the file, so
            // the insert must fail and the search find nothing.
            QCOMPARE(database.InsertCodeRecord(record), -1);
            QVERIFY(database.SearchCodeRecord(0, User, Terminal).isEmpty());
        }
        // Neither the target's bytes nor its group and other read permissions may have changed.
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), victimBytes);
        QCOMPARE(int(QFileInfo(victim).permissions() & (QFile::ReadOther | QFile::ReadGroup)),
                 int(QFile::ReadOther | QFile::ReadGroup));
    }

    void fileAndFoldersArePrivate() {
        DatabaseUtil database;
        database.initDB();
        for (const QString &path : {database.getDBfile(), AppPaths::documents(), AppPaths::caches(),
                                    AppPaths::preferences(), m_home->path() + "/Library"}) {
            struct stat info {};
            QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
            // Regular files must be mode 0600 and folders 0700.
            QCOMPARE(int(info.st_mode & 0777), S_ISDIR(info.st_mode) ? 0700 : 0600);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

int main(int argc, char **argv) {
    // Holder mode is checked before QCoreApplication is built, so the child runs no tests. "-1"
    // becomes -1, meaning wait for end of input.
    if (argc == 4 && qstrcmp(argv[1], "--hold-locked") == 0)
        return holdLocked(argv[2], std::atoi(argv[3]));
    QCoreApplication application(argc, argv);
    TestDatabaseRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_databaserecovery.moc"
