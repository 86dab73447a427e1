// The database operations as the client runs them (open, statements, close on every call) beside the same
// statements on one persistent connection, on a file holding 10,000 scan records and 10,000 messages.

#include "core/AppPaths.h"
#include "store/DatabaseUtil.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int Records = 10000;
constexpr int Messages = 10000;
const QString UserId = "1001";
const QString Terminal = "T1001";
const QString Username = "13800000000";

sqlite3 *persistent = nullptr;
qint64 nextCode = 0;

QStringList lastSevenDays() {
    QStringList days;
    for (int i = 0; i < 7; ++i)
        days << QDate::currentDate().addDays(-i).toString("yyyy-MM-dd");
    return days;
}

void exec(const char *sql) {
    if (sqlite3_exec(persistent, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "bench_db: %s\n", sqlite3_errmsg(persistent));
}

void bindText(sqlite3_stmt *statement, int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Scan records over two weeks for three users, messages of types 1 to 4 for three users, half of them read.
void fillFile() {
    exec("begin");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(persistent,
                       "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < Records; ++i) {
        bindText(insert, 1, i % 3 == 0 ? UserId : QString::number(2000 + i % 3));
        bindText(insert, 2, QString("%1").arg(i, 20, 10, QChar('0')));
        bindText(insert, 3, Terminal);
        sqlite3_bind_int(insert, 4, i % 2);
        bindText(insert, 5, QDate::currentDate().addDays(-(i % 14)).toString("yyyy-MM-dd"));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(
        persistent,
        "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
        "values (?,?,?,?,?,?,?,?,?)",
        -1, &insert, nullptr);
    for (int i = 0; i < Messages; ++i) {
        bindText(insert, 1, "admin");
        bindText(insert, 2, "积分消息");
        bindText(insert, 3, "您的积分已到账<br>#url#http://example.test/#/url#");
        bindText(insert, 4, QString("2024-05-%1 10:00:00").arg(1 + i % 28, 2, 10, QChar('0')));
        sqlite3_bind_int(insert, 5, 1 + i % 4);
        sqlite3_bind_int(insert, 6, i % 2);
        sqlite3_bind_int(insert, 7, 0);
        sqlite3_bind_int(insert, 8, 0);
        bindText(insert, 9, i % 3 == 0 ? Username : QString::number(13900000000LL + i % 3));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("commit");
}

// Inserted codes are removed after each run so that every run meets a table of the same size.
void removeInsertedCodes() {
    exec("delete from CodeRecord where barCode like 'bench%'");
}

QString newCode() {
    return QString("bench%1").arg(++nextCode, 15, 10, QChar('0'));
}

void BM_Insert_DatabaseUtil(benchmark::State &state) {
    DatabaseUtil db;
    CodeRecord record;
    record.userId = UserId;
    record.terminalCode = Terminal;
    record.time = QDate::currentDate().toString("yyyy-MM-dd");
    for (auto _ : state) {
        record.barCode = newCode();
        benchmark::DoNotOptimize(db.InsertCodeRecord(record));
    }
    removeInsertedCodes();
}

void BM_Insert_Persistent(benchmark::State &state) {
    const QString time = QDate::currentDate().toString("yyyy-MM-dd");
    for (auto _ : state) {
        const QString code = newCode();
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(persistent, "select count(*) from CodeRecord where barCode = ? and userId = ? ",
                           -1, &count, nullptr);
        bindText(count, 1, code);
        bindText(count, 2, UserId);
        const int held = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
        sqlite3_finalize(count);
        if (held == 0) {
            sqlite3_stmt *insert = nullptr;
            sqlite3_prepare_v2(
                persistent,
                "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)", -1,
                &insert, nullptr);
            bindText(insert, 1, UserId);
            bindText(insert, 2, code);
            bindText(insert, 3, Terminal);
            sqlite3_bind_int(insert, 4, 0);
            bindText(insert, 5, time);
            benchmark::DoNotOptimize(sqlite3_step(insert));
            sqlite3_finalize(insert);
        }
    }
    removeInsertedCodes();
}

void BM_SevenDays_DatabaseUtil(benchmark::State &state) {
    DatabaseUtil db;
    const QStringList days = lastSevenDays();
    for (auto _ : state) {
        int rows = 0;
        for (const QString &day : days)
            rows += int(db.SearchCodeRecordWithTime(day, 0, UserId, Terminal).size());
        benchmark::DoNotOptimize(rows);
    }
}

void BM_SevenDays_Persistent(benchmark::State &state) {
    const QStringList days = lastSevenDays();
    for (auto _ : state) {
        QList<CodeRecord> rows;
        for (const QString &day : days) {
            sqlite3_stmt *query = nullptr;
            sqlite3_prepare_v2(
                persistent,
                "select * from CodeRecord where userId = ? and terminalCode = ? and time = ? and "
                "state = ? ",
                -1, &query, nullptr);
            bindText(query, 1, UserId);
            bindText(query, 2, Terminal);
            bindText(query, 3, day);
            sqlite3_bind_int(query, 4, 0);
            while (sqlite3_step(query) == SQLITE_ROW) {
                CodeRecord record;
                record.uid = sqlite3_column_int(query, 0);
                record.userId =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, 1)));
                record.barCode =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, 2)));
                record.terminalCode =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, 3)));
                record.state = sqlite3_column_int(query, 4);
                record.time =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, 5)));
                rows.append(record);
            }
            sqlite3_finalize(query);
        }
        benchmark::DoNotOptimize(rows.size());
    }
}

void BM_UnreadCount_DatabaseUtil(benchmark::State &state) {
    DatabaseUtil db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.SearchuUreadMsgCount(Username));
}

void BM_UnreadCount_Persistent(benchmark::State &state) {
    for (auto _ : state) {
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(persistent,
                           "select count(*) from ofmessage where unread = ? and type < 4 and type >= 1 and "
                           "username = ?",
                           -1, &count, nullptr);
        sqlite3_bind_int(count, 1, 0);
        bindText(count, 2, Username);
        benchmark::DoNotOptimize(sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1);
        sqlite3_finalize(count);
    }
}

BENCHMARK(BM_Insert_DatabaseUtil)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Insert_Persistent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SevenDays_DatabaseUtil)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SevenDays_Persistent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreadCount_DatabaseUtil)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreadCount_Persistent)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of each run for the summary at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> microsecondsPerCall;
    std::set<std::string> meanSeen;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With repetitions, the mean stands for the run.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 &&
                !meanSeen.count(run.run_name.function_name))
                microsecondsPerCall[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
                microsecondsPerCall[run.run_name.function_name] = run.GetAdjustedRealTime();
                meanSeen.insert(run.run_name.function_name);
            }
        }
    }
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    AppPaths::setDataFolder(folder.path());
    AppPaths::ensureCreated();
    DatabaseUtil setUp;
    setUp.initDB();
    if (sqlite3_open(setUp.getDBfile().toUtf8().constData(), &persistent) != SQLITE_OK) {
        std::fprintf(stderr, "bench_db: cannot open the file\n");
        return 1;
    }
    fillFile();

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-14s %18s %18s %8s\n", "operation", "DatabaseUtil (us)", "persistent (us)", "ratio");
    for (const char *name : {"Insert", "SevenDays", "UnreadCount"}) {
        const auto project = reporter.microsecondsPerCall.find(std::string("BM_") + name + "_DatabaseUtil");
        const auto baseline = reporter.microsecondsPerCall.find(std::string("BM_") + name + "_Persistent");
        if (project == reporter.microsecondsPerCall.end() || baseline == reporter.microsecondsPerCall.end())
            continue;
        std::printf("%-14s %18.1f %18.1f %7.2fx\n", name, project->second, baseline->second,
                    project->second / baseline->second);
    }
    sqlite3_close(persistent);
    benchmark::Shutdown();
    return 0;
}
