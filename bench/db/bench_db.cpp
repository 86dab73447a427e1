// The database operations as the client runs them (DatabaseUtil: open, statements, close on every call) on
// files of 1k, 10k, 100k and 1M scan records and as many messages, beside the same statements on one
// persistent connection to a copy of each file that holds the indexes the lookups need.
//
// The measured account holds the same rows at every size (a week of scans, a few hundred messages); the rest
// belong to other accounts. So the growth from 1k shows what finding the account's rows costs, not how many
// there are. Target: at 100k rows every operation within 2x its time at 1k.

#include "bench/support/BenchReport.h"
#include "core/AppPaths.h"
#include "store/DatabaseUtil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Rows written to each of CodeRecord and ofmessage at each size; Sizes[0] is the base that every
// growth figure divides by.
const int Sizes[] = {1000, 10000, 100000, 1000000};
// The only size whose growth is held to GrowthTarget through atMost; the other sizes only report
// theirs.
constexpr int TargetSize = 100000;
constexpr double GrowthTarget = 2.0;
// Over seven days this gives the account 140 scan rows at every size: the first 140 rows fill
// writes.
constexpr int AccountRecordsPerDay = 20;
// The first 300 messages fill writes belong to Username; each other message goes to one of 500
// other names.
constexpr int AccountMessages = 300;
constexpr int CodesPerReply = 100;
const QString UserId = "1001";
const QString Terminal = "T1001";
const QString Username = "13800000000";

// What the baseline's copy of each file holds besides the tables.
const char *const BaselineIndexes[] = {
    "create index if not exists CodeRecord_user_code on CodeRecord(userId, barCode)",
    "create index if not exists CodeRecord_user_state on CodeRecord(userId, terminalCode, state, time)",
    "create index if not exists CodeRecord_time on CodeRecord(time)",
    "create index if not exists ofmessage_user_type on ofmessage(username, type, unread)",
};

// Dates as yyyy-MM-dd text, so comparing the strings orders them as dates, which the purge's time
// <= ? relies on.
QString day(int daysAgo) {
    return QDate::currentDate().addDays(-daysAgo).toString("yyyy-MM-dd");
}

// The index as 20 digits with leading zeros, e.g. 3 gives "00000000000000000003"; fill passes the
// row index, so each row's code is distinct.
QString accountCode(int index) {
    return QString("%1").arg(index, 20, 10, QChar('0'));
}

// A failed statement is printed with sqlite's message and the run goes on.
void exec(sqlite3 *db, const char *sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "bench_db: %s: %s\n", sql, sqlite3_errmsg(db));
}

void bindText(sqlite3_stmt *statement, int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes sqlite copy the text, since utf8 is freed when this function returns.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// One prepared statement on the persistent connection, finalised at the end of the call as DatabaseUtil does.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // Indexes are sqlite's 1-based parameter positions; text and number return the statement so
    // binds can be chained.
    Statement &text(int index, const QString &value) {
        bindText(m_stmt, index, value);
        return *this;
    }
    Statement &number(int index, qint64 value) {
        sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    // Steps once; true while a result row is available, so while (row()) walks every row.
    bool row() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    // Clearing the bindings as well as resetting lets fill reuse one prepared insert for every
    // row.
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    int step() { return sqlite3_step(m_stmt); }
    int columnInt(int column) { return sqlite3_column_int(m_stmt, column); }
    QString columnText(int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)));
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Scans of the last seven days (every purge keeps them all) and messages of types 1 to 4, half of them
// read; the account's share is fixed, other accounts fill the rest.
void fill(sqlite3 *db, int size) {
    // All of a size's rows go into one transaction committed at the end, not one commit per
    // insert.
    exec(db, "begin");
    {
        Statement row(db,
                      "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)");
        // e.g. at size 1000, rows 0 to 139 are the account's, and rows 140 to 999 go to user ids
        // and terminals 2000 + i % 500.
        const int accountRows = 7 * AccountRecordsPerDay;
        for (int i = 0; i < size; ++i) {
            const bool account = i < accountRows;
            // State is 0 on even rows and 1 on odd ones; the account's day is i / 20, so 20 rows
            // for each of today and the six days before, while other rows spread by i % 7.
            row.text(1, account ? UserId : QString::number(2000 + i % 500))
                .text(2, accountCode(i))
                .text(3, account ? Terminal : QString("T%1").arg(2000 + i % 500))
                .number(4, i % 2)
                .text(5, day(account ? i / AccountRecordsPerDay : i % 7));
            row.step();
            row.reset();
        }
    }
    Statement row(db, "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,"
                      "username) values (?,?,?,?,?,?,?,?,?)");
    // Type cycles 1 to 4 and unread alternates 0 and 1 with the index; the timestamps stay within
    // days 1 to 28 of one month.
    for (int i = 0; i < size; ++i) {
        const bool account = i < AccountMessages;
        row.text(1, "admin")
            .text(2, "积分消息")
            .text(3, "您的积分已到账<br>#url#http://example.test/#/url#")
            .text(4, QString("2024-05-%1 10:00:%2")
                         .arg(1 + i % 28, 2, 10, QChar('0'))
                         .arg(i % 60, 2, 10, QChar('0')))
            .number(5, 1 + i % 4)
            .number(6, i % 2)
            .number(7, 0)
            .number(8, 0)
            .text(9, account ? Username : QString::number(13900000000LL + i % 500));
        row.step();
        row.reset();
    }
    exec(db, "commit");
}

// The files of one size: the client's own, in a data folder of its own, and the baseline's indexed copy,
// held open for the whole run.
struct SizedFiles {
    // The temporary folder is removed with its files when the map entry is destroyed at program
    // exit.
    std::unique_ptr<QTemporaryDir> folder;
    sqlite3 *baseline = nullptr;
};

SizedFiles &filesFor(int size) {
    // Static, so each size's files are built on first use and shared by both sides of every
    // operation.
    static std::map<int, SizedFiles> files;
    SizedFiles &sized = files[size];
    // An entry without a folder has not been built yet; operator[] has just default-constructed
    // it.
    if (!sized.folder) {
        sized.folder = std::make_unique<QTemporaryDir>();
        AppPaths::setDataFolder(sized.folder->path());
        AppPaths::ensureCreated();
        DatabaseUtil setUp;
        setUp.initDB();
        sqlite3 *db = nullptr;
        // Filled through a raw connection, straight into the tables initDB created.
        sqlite3_open(setUp.getDBfile().toUtf8().constData(), &db);
        fill(db, size);
        sqlite3_close(db);
        setUp.initDB(); // a second launch on the filled file, as the client meets it
        const QString copy = sized.folder->filePath("baseline.sqlite");
        // The copy is taken after the second initDB, so the baseline starts from the same file the
        // client side uses, then gets the indexes and analyze's statistics for the query planner.
        QFile::copy(setUp.getDBfile(), copy);
        sqlite3_open(copy.toUtf8().constData(), &sized.baseline);
        for (const char *index : BaselineIndexes)
            exec(sized.baseline, index);
        exec(sized.baseline, "analyze");
    }
    // Every call, built or not, points AppPaths back at this size's folder, since an earlier call
    // may have set another size's.
    AppPaths::setDataFolder(sized.folder->path());
    return sized;
}

// Never reset, so each code newCode gives is distinct across runs and sides; the first is "bench"
// followed by "000000000000001".
qint64 nextCode = 0;
QString newCode() {
    return QString("bench%1").arg(++nextCode, 15, 10, QChar('0'));
}

// Inserted codes are removed after each run so that every run meets a table of the same size.
const char *const RemoveInsertedCodes =
    "delete from CodeRecord where barCode >= 'bench' and barCode < 'benci'";

// Today and the six days before: the seven days fill spread the account's scans over.
QStringList lastSevenDays() {
    QStringList days;
    for (int i = 0; i < 7; ++i)
        days << day(i);
    return days;
}

// The codes a reply to an upload names: the account's unsent records, as many as one reply carries.
QStringList namedCodes() {
    QStringList codes;
    // Even indexes 0 to 198 give 100 codes, each of a row fill wrote with state 0.
    for (int i = 0; i < 2 * CodesPerReply; i += 2)
        codes << accountCode(i);
    return codes;
}

CodeRecord accountRecord(const QString &code) {
    CodeRecord record;
    record.userId = UserId;
    record.barCode = code;
    record.terminalCode = Terminal;
    record.time = day(0);
    return record;
}

// project runs the operation through DatabaseUtil as the client does, baseline runs matching
// statements on the indexed persistent connection, and inserts marks operations whose added rows
// are removed after each run.
struct Operation {
    const char *name;
    std::function<void(DatabaseUtil &)> project;
    std::function<void(sqlite3 *)> baseline;
    bool inserts = false;
};

std::vector<Operation> operations() {
    return {
        {"scan a new code",
         [](DatabaseUtil &db) { benchmark::DoNotOptimize(db.InsertCodeRecord(accountRecord(newCode()))); },
         [](sqlite3 *db) {
             // Duplicate check then insert; the code is fresh, so the count is 0 and the insert
             // runs.
             const QString code = newCode();
             Statement count(db, "select count(*) from CodeRecord where barCode = ? and userId = ? ");
             count.text(1, code).text(2, UserId);
             if (count.row() && count.columnInt(0) > 0)
                 return;
             Statement insert(
                 db, "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)");
             insert.text(1, UserId).text(2, code).text(3, Terminal).number(4, 0).text(5, day(0));
             benchmark::DoNotOptimize(insert.step());
         },
         true},
        {"scan a held code",
         [](DatabaseUtil &db) {
             // Code 3 is one of the account's rows from fill; the baseline measures only the count
             // that finds it.
             benchmark::DoNotOptimize(db.InsertCodeRecord(accountRecord(accountCode(3))));
         },
         [](sqlite3 *db) {
             Statement count(db, "select count(*) from CodeRecord where barCode = ? and userId = ? ");
             count.text(1, accountCode(3)).text(2, UserId);
             benchmark::DoNotOptimize(count.row() ? count.columnInt(0) : -1);
         }},
        {"seven days of one state",
         [](DatabaseUtil &db) {
             int rows = 0;
             for (const QString &d : lastSevenDays())
                 rows += int(db.SearchCodeRecordWithTime(d, 0, UserId, Terminal).size());
             benchmark::DoNotOptimize(rows);
         },
         [](sqlite3 *db) {
             QList<CodeRecord> rows;
             for (const QString &d : lastSevenDays()) {
                 Statement query(
                     db, "select * from CodeRecord where userId = ? and terminalCode = ? and time = ? "
                         "and state = ? ");
                 query.text(1, UserId).text(2, Terminal).text(3, d).number(4, 0);
                 while (query.row()) {
                     CodeRecord record;
                     // Columns by position, in the order select * returns them: uid, userId,
                     // barCode, terminalCode, state, time.
                     record.uid = query.columnInt(0);
                     record.userId = query.columnText(1);
                     record.barCode = query.columnText(2);
                     record.terminalCode = query.columnText(3);
                     record.state = query.columnInt(4);
                     record.time = query.columnText(5);
                     rows.append(record);
                 }
             }
             benchmark::DoNotOptimize(rows.size());
         }},
        {"every unsent record",
         [](DatabaseUtil &db) { benchmark::DoNotOptimize(db.SearchCodeRecord(0, UserId, Terminal).size()); },
         [](sqlite3 *db) {
             Statement query(db,
                             "select * from CodeRecord where userId = ? and terminalCode = ? and state = ? ");
             query.text(1, UserId).text(2, Terminal).number(3, 0);
             int rows = 0;
             while (query.row())
                 rows += query.columnText(2).size() > 0 ? 1 : 0;
             benchmark::DoNotOptimize(rows);
         }},
        {"mark a reply's codes sent",
         [](DatabaseUtil &db) { benchmark::DoNotOptimize(db.UpdateCodeRecords(1, namedCodes(), UserId)); },
         [](sqlite3 *db) {
             // One transaction around the 100 updates; each update is prepared again for its code.
             exec(db, "begin");
             for (const QString &code : namedCodes()) {
                 Statement update(db, "update CodeRecord set state = ? where barCode = ? and userId = ?");
                 update.number(1, 1).text(2, code).text(3, UserId);
                 benchmark::DoNotOptimize(update.step());
             }
             exec(db, "commit");
         }},
        {"start-up purge", [](DatabaseUtil &db) { db.DeleteCodeRecord(); },
         [](sqlite3 *db) {
             // Deletes rows dated eight days ago or earlier; fill dates every row within the last
             // seven days, so nothing is deleted and the table keeps its size across runs.
             Statement purge(db, "delete from CodeRecord where time <= ? ");
             purge.text(1, QDate::currentDate().addDays(-8).toString("yyyy-MM-dd"));
             benchmark::DoNotOptimize(purge.step());
         }},
        {"unread count",
         [](DatabaseUtil &db) { benchmark::DoNotOptimize(db.SearchuUreadMsgCount(Username)); },
         [](sqlite3 *db) {
             // The account's messages with unread = 0 and type 1 to 3; fill gives type 4 to a
             // quarter of them.
             Statement count(db,
                             "select count(*) from ofmessage where unread = ? and type < 4 and type >= 1 and "
                             "username = ?");
             count.number(1, 0).text(2, Username);
             benchmark::DoNotOptimize(count.row() ? count.columnInt(0) : -1);
         }},
        {"messages of one type",
         [](DatabaseUtil &db) { benchmark::DoNotOptimize(db.SearchMsgWithType(1, Username).size()); },
         [](sqlite3 *db) {
             Statement query(db,
                             "select * from ofmessage where type = ? and username = ? order by stime desc");
             // Type 1 is every fourth message (i % 4 == 0), newest first by stime.
             query.number(1, 1).text(2, Username);
             int rows = 0;
             while (query.row())
                 rows += query.columnText(3).size() > 0 ? 1 : 0;
             benchmark::DoNotOptimize(rows);
         }},
    };
}

// e.g. "unread count / client/1000"; main's figures find results by rebuilding the same name.
std::string runName(const char *operation, const char *side, int size) {
    return std::string(operation) + " / " + side + "/" + std::to_string(size);
}

// e.g. 100000 gives "100k" and 1000000 gives "1M".
std::string sizeText(int size) {
    return size >= 1000000 ? std::to_string(size / 1000000) + "M" : std::to_string(size / 1000) + "k";
}

} // namespace

int main(int argc, char **argv) {
    // The registered lambdas capture each Operation by reference, so ops must outlive the runs; it
    // lives until main returns.
    const std::vector<Operation> ops = operations();
    for (const Operation &op : ops) {
        for (int size : Sizes) {
            benchmark::RegisterBenchmark(runName(op.name, "client", size).c_str(),
                                         [&op, size](benchmark::State &state) {
                                             // Builds this size's files on first use and sets the
                                             // data folder before db is constructed.
                                             filesFor(size);
                                             DatabaseUtil db;
                                             for (auto _ : state)
                                                 op.project(db);
                                             // Done after the timed loop, so the removal is not
                                             // part of the measured time.
                                             if (op.inserts)
                                                 db.execSql(RemoveInsertedCodes);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2);
            benchmark::RegisterBenchmark(runName(op.name, "indexed persistent", size).c_str(),
                                         [&op, size](benchmark::State &state) {
                                             SizedFiles &files = filesFor(size);
                                             for (auto _ : state)
                                                 op.baseline(files.baseline);
                                             if (op.inserts)
                                                 exec(files.baseline, RemoveInsertedCodes);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchReport report("bench_db");
    benchmark::RunSpecifiedBenchmarks(&report);

    for (const Operation &op : ops) {
        // Growth at each larger size divides by this, e.g. 30 us at 1k and 45 us at 100k give
        // 1.5x, within GrowthTarget.
        const double atFirst = report.nanoseconds(runName(op.name, "client", Sizes[0]));
        for (int size : Sizes) {
            const double client = report.nanoseconds(runName(op.name, "client", size));
            const double baseline = report.nanoseconds(runName(op.name, "indexed persistent", size));
            // A size with no client time above zero gives no figures.
            if (client <= 0)
                continue;
            const std::string prefix = std::string(op.name) + " @" + sizeText(size);
            report.figure(prefix + " client", client / 1000, "us");
            if (baseline > 0)
                report.figure(prefix + " vs indexed persistent", client / baseline, "x");
            // No growth figure at 1k itself, nor when the 1k time is missing.
            if (size == Sizes[0] || atFirst <= 0)
                continue;
            if (size == TargetSize)
                report.atMost(prefix + " growth from 1k", client / atFirst, "x", GrowthTarget);
            else
                report.figure(prefix + " growth from 1k", client / atFirst, "x");
        }
    }
    benchmark::Shutdown();
    // finish's return value becomes the exit status.
    return report.finish();
}
