// The scan records screen on the whole road: the launched application's request engine and database, a fake
// back end answering from a thread of its own, the screen in a shown window. A 1 ms heartbeat timer on the UI
// thread measures the longest stall (StallMeter):
// - the processed page filled from a "/mt/r" reply of 1,000, 10,000 and 100,000 records, from the page's
//   selection until it shows them;
// - the screen opened over a week of 3,000 and of 300,000 stored unsent records, until the unsent page shows
//   them and its list is laid out;
// - the upload of 300 and of 30,000 unsent records, from "上传条码" through the confirmation and the reply
//   naming every code until both pages show the records sent.
// Each size runs several rounds; the medians are compared. After each round, as long again, the worst gap of
// the screen doing nothing. Beside them, the day of one record's time as the page reads it and as Qt's
// date-time parser reads it.
// Targets: the processed page's stall per record at 100,000 within 2x of 10,000, and its whole stall at
// 100,000 within 2x of 1,000 (a freeze that grows with the reply fails it); the screen's opening at 300,000
// within 2x of 3,000; the upload's longest stall at 30,000 within 2x of 300; every longest stall within the
// stall budget beyond the idle gap.

#include "app/AppDelegate.h"
#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "store/DatabaseUtil.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/backend/FakeBackend.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/points/records/CodeRecordTable.h"
#include "ui/points/records/CodeRecordViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int TinyReply = 1000;
constexpr int SmallReply = 10000;
constexpr int LargeReply = 100000;
constexpr int FewStored = 3000;
constexpr int ManyStored = 300000;
constexpr int FewUploaded = 300;
constexpr int ManyUploaded = 30000;
constexpr double Target = 2.0;
const QString UserId = QStringLiteral("7");
const QString Terminal = QStringLiteral("T1");

// A week of processed records, newest first, with every field the page reads.
QByteArray processedReply(int count, const QDate &today) {
    QJsonArray codes;
    for (int i = 0; i < count; ++i) {
        const QDate day = today.addDays(-(i * 9 / count)); // the last two days fall outside the week
        codes.append(QJsonObject{
            {"barCode", QStringLiteral("%1").arg(i, 20, 10, QLatin1Char('0'))},
            {"msg", i % 7 ? "积分成功" : "重复扫码"},
            {"grade", i % 11},
            {"time", day.toString("yyyy-MM-dd") + QStringLiteral(" %1:%2:%3")
                                                      .arg(23 - i % 24, 2, 10, QLatin1Char('0'))
                                                      .arg(i % 60, 2, 10, QLatin1Char('0'))
                                                      .arg((i * 7) % 60, 2, 10, QLatin1Char('0'))},
            {"state", i % 7 ? "1" : "3"},
            {"productsEnterprise", i % 3 ? "制药有限公司" : "0"},
            {"productsName", "复方丹参片"},
            {"spec", i % 5 ? "0.32g*60片" : "0"}});
    }
    return QJsonDocument(QJsonObject{{"result", "success"},
                                     {"obj", QJsonObject{{"integral", 98765.5}, {"codes", codes}}}})
        .toJson(QJsonDocument::Compact);
}

// The user's scan records: `count` unsent ones spread over the week (today's share first), nothing else.
void storeRecords(int count, const QDate &today) {
    DatabaseUtil database;
    database.execSql(QStringLiteral("delete from CodeRecord"));
    database.execSql(
        QStringLiteral("insert into CodeRecord(userId,barCode,terminalCode,state,time) "
                       "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                       "select '%2', '8' || substr('0000000000000000000' || i, -19), '%3', 0, "
                       "date('%4', '-' || (i % 7) || ' day') from n")
            .arg(count - 1)
            .arg(UserId, Terminal, today.toString("yyyy-MM-dd")));
}

// The reply to an upload that names every code stored.
QByteArray uploadReply(int count) {
    QJsonArray codes;
    for (int i = 0; i < count; ++i)
        codes.append(QJsonObject{{"barCode", "8" + QStringLiteral("%1").arg(i, 19, 10, QLatin1Char('0'))}});
    return QJsonDocument(
               QJsonObject{{"result", "success"}, {"msg", ""}, {"obj", QJsonObject{{"codes", codes}}}})
        .toJson(QJsonDocument::Compact);
}

int storedOnPage(const CodeRecordDayModel *model) {
    int records = 0;
    for (const CodeRecordDayModel::Day &day : model->days())
        records += day.count();
    return records;
}

// The page's list is laid out down to its last row.
bool laidOut(const TableView *table, int records, int days) {
    const int height = days * 30 + records * 60 - table->viewport()->height();
    return table->verticalScrollBar()->maximum() >= height;
}

// Nanoseconds per call of `read` over the day times of a reply.
template <typename Read> double perTime(const QStringList &times, Read read) {
    QElapsedTimer clock;
    clock.start();
    qsizetype days = 0;
    for (const QString &time : times)
        days += read(time).size();
    const double ns = double(clock.nsecsElapsed()) / double(times.size());
    return days > 0 ? ns : -1;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    BenchReport report("bench_records");
    AppHarness::Options options;
    options.durationScale = 0.0;
    AppHarness harness(options);
    UserDefaults::resetStandard();

    // The back end answers from its own thread: serving the reply is no part of the client's stall.
    QThread backendThread;
    backendThread.start();
    auto *backend = new FakeBackend;
    backend->moveToThread(&backendThread);
    bool listening = false;
    QMetaObject::invokeMethod(
        backend, [&] { listening = backend->listen(); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        std::fprintf(stderr, "bench_records: the back end cannot listen\n");
        return 1;
    }
    harness.config().backendHost = backend->hostWithPort();
    harness.applyConfig();
    AppDelegate delegate;
    LaunchedApp::launchDelegate(delegate, 120000);
    UserDefaults::standard().setValue("userId", "7");
    UserDefaults::standard().setValue("terminalCode", "T1");

    const QDate today = QDate::currentDate();
    const int sizes[3] = {TinyReply, SmallReply, LargeReply};
    QByteArray replies[3];
    for (int size = 0; size < 3; ++size)
        replies[size] = processedReply(sizes[size], today);

    StallMeter meter;
    std::vector<double> idle; // of the screen doing nothing after each round
    std::vector<double> stalls[3];
    bool allShown = true;
    for (int round = 0; round < Rounds; ++round) {
        for (int size = 0; size < 3; ++size) {
            const QByteArray body = replies[size];
            QMetaObject::invokeMethod(
                backend,
                [&] { backend->setReply("/mt/r", FakeBackend::Reply::raw(200, body, "application/json")); },
                Qt::BlockingQueuedConnection);
            auto *screen = new CodeRecordViewController;
            harness.setRoot(screen);
            AppHarness::settle(50);
            CodeRecordDayModel *model = screen->pageModel(CodeRecordViewController::ProcessedPage);
            meter.start();
            screen->WebCodeAction();
            const bool shown = StallMeter::waitUntil([&] { return model->sectionCount() > 0; }, 120000);
            AppHarness::settle(100); // the view lays the rows out
            stalls[size].push_back(meter.stopMs());
            idle.push_back(meter.idleMs(meter.lastRunMs()));
            int records = 0;
            for (const CodeRecordDayModel::Day &day : model->days())
                records += day.count();
            allShown = allShown && shown && model->sectionCount() == 7 && records > sizes[size] * 6 / 9;
            std::printf("round %d: %d records, longest stall %.1f ms\n", round + 1, sizes[size],
                        stalls[size].back());
            std::fflush(stdout);
        }
    }

    // The screen opened over the stored records.
    const int storedSizes[2] = {FewStored, ManyStored};
    std::vector<double> openStalls[2];
    bool allListed = true;
    for (int size = 0; size < 2; ++size) {
        storeRecords(storedSizes[size], today);
        for (int round = 0; round < Rounds; ++round) {
            harness.setRoot(new ViewController);
            AppHarness::settle(50);
            meter.start();
            // Shown as the application shows it: the harness's setRoot would wait on the UI thread for the
            // database thread's reads, a wait the screen never makes.
            auto *screen = new CodeRecordViewController;
            harness.navigationController()->setViewControllers({screen}, false);
            CodeRecordDayModel *model = screen->pageModel(CodeRecordViewController::UnsentPage);
            TableView *table = screen->tableView(CodeRecordViewController::UnsentPage);
            const bool listed = StallMeter::waitUntil(
                [&] {
                    return model->sectionCount() == 7 && storedOnPage(model) == storedSizes[size] &&
                           laidOut(table, storedSizes[size], 7);
                },
                120000);
            AppHarness::settle(100);
            openStalls[size].push_back(meter.stopMs());
            idle.push_back(meter.idleMs(meter.lastRunMs()));
            allListed = allListed && listed;
            std::printf("open over %d stored records: longest stall %.1f ms\n", storedSizes[size],
                        openStalls[size].back());
            std::fflush(stdout);
        }
    }

    // The upload of every unsent record.
    const int uploadSizes[2] = {FewUploaded, ManyUploaded};
    std::vector<double> uploadStalls[2];
    bool allUploaded = true;
    for (int round = 0; round < Rounds; ++round) {
        for (int size = 0; size < 2; ++size) {
            const int count = uploadSizes[size];
            storeRecords(count, today);
            const QByteArray body = uploadReply(count);
            QMetaObject::invokeMethod(
                backend,
                [&] { backend->setReply("/mt/s/", FakeBackend::Reply::raw(200, body, "application/json")); },
                Qt::BlockingQueuedConnection);
            auto *screen = new CodeRecordViewController;
            harness.setRoot(screen);
            CodeRecordDayModel *unsent = screen->pageModel(CodeRecordViewController::UnsentPage);
            CodeRecordDayModel *sent = screen->pageModel(CodeRecordViewController::SentPage);
            StallMeter::waitUntil([&] { return storedOnPage(unsent) == count; }, 120000);
            AppHarness::settle(100);
            meter.start();
            screen->SendCodeAction();
            StallMeter::waitUntil([] { return AlertView::topVisible() != nullptr; }, 120000);
            AlertView *confirm = AlertView::topVisible();
            const bool asked = confirm && confirm->pressButton(QStringLiteral("确定"));
            // The success shows for a moment only; the pages may be read again after it.
            bool succeeded = false;
            const bool done = StallMeter::waitUntil(
                [&] {
                    succeeded = succeeded || harness.hud().status == QStringLiteral("上传成功!");
                    return succeeded && unsent->sectionCount() == 0 && storedOnPage(sent) == count;
                },
                120000);
            AppHarness::settle(100);
            uploadStalls[size].push_back(meter.stopMs());
            idle.push_back(meter.idleMs(meter.lastRunMs()));
            allUploaded = allUploaded && asked && done;
            std::printf("round %d: upload of %d records, longest stall %.1f ms\n", round + 1, count,
                        uploadStalls[size].back());
            std::fflush(stdout);
            harness.setRoot(new ViewController);
            AppHarness::settle(50);
        }
    }
    harness.setRoot(new ViewController);
    QMetaObject::invokeMethod(
        backend, [backend] { delete backend; }, Qt::BlockingQueuedConnection);
    backendThread.quit();
    backendThread.wait();

    const double tiny = BenchReport::median(stalls[0]);
    const double small = BenchReport::median(stalls[1]);
    const double large = BenchReport::median(stalls[2]);
    report.figure("longest stall, 1,000 records", tiny, "ms");
    report.figure("longest stall, 10,000 records", small, "ms");
    report.figure("longest stall, 100,000 records", large, "ms");
    const double perSmall = small * 1e3 / SmallReply;
    const double perLarge = large * 1e3 / LargeReply;
    report.figure("stall per record, 10,000 records", perSmall, "us");
    report.figure("stall per record, 100,000 records", perLarge, "us");
    report.atMost("per record, 100,000 vs 10,000 records", perSmall > 0 ? perLarge / perSmall : -1, "x",
                  Target);
    report.atMost("longest stall, 100,000 vs 1,000 records", tiny > 0 ? large / tiny : -1, "x", Target);
    report.check("the week's records shown", allShown);

    const double openFew = BenchReport::median(openStalls[0]);
    const double openMany = BenchReport::median(openStalls[1]);
    report.figure("open, longest stall, 3,000 stored", openFew, "ms");
    report.figure("open, longest stall, 300,000 stored", openMany, "ms");
    report.atMost("open, 300,000 vs 3,000 stored", openFew > 0 ? openMany / openFew : -1, "x", Target);
    report.check("the stored week listed", allListed);

    const double uploadFew = BenchReport::median(uploadStalls[0]);
    const double uploadMany = BenchReport::median(uploadStalls[1]);
    report.figure("upload, longest stall, 300 records", uploadFew, "ms");
    report.figure("upload, longest stall, 30,000 records", uploadMany, "ms");
    report.atMost("upload, 30,000 vs 300 records", uploadFew > 0 ? uploadMany / uploadFew : -1, "x", Target);
    report.check("every record uploaded and shown sent", allUploaded);

    const double idleMs = BenchReport::median(idle);
    report.figure("records screen idle, worst gap", idleMs, "ms");
    report.stallVsIdle("longest stall vs idle gap, 1,000 records", tiny, idleMs);
    report.stallVsIdle("longest stall vs idle gap, 10,000 records", small, idleMs);
    report.stallVsIdle("longest stall vs idle gap, 100,000 records", large, idleMs);
    report.stallVsIdle("open, longest stall vs idle gap, 3,000 stored", openFew, idleMs);
    report.stallVsIdle("open, longest stall vs idle gap, 300,000 stored", openMany, idleMs);
    report.stallVsIdle("upload, longest stall vs idle gap, 300 records", uploadFew, idleMs);
    report.stallVsIdle("upload, longest stall vs idle gap, 30,000 records", uploadMany, idleMs);

    QStringList times;
    for (int i = 0; i < SmallReply; ++i)
        times << today.addDays(-(i % 7)).toString("yyyy-MM-dd") + QStringLiteral(" 1%1:2%1:3%1").arg(i % 10);
    report.figure("day of a time, the page's reader", perTime(times, CodeRecordViewController::TurnDate),
                  "ns");
    report.figure("day of a time, Qt's date-time parser",
                  perTime(times,
                          [](const QString &time) {
                              return QDateTime::fromString(time, QStringLiteral("yyyy-M-d H:m:s"))
                                  .date()
                                  .toString(QStringLiteral("yyyy-MM-dd"));
                          }),
                  "ns");
    return report.finish();
}
