// The processed page of the scan records screen filled from a "/mt/r" reply of 10,000 and of 100,000
// records, on the whole road: the launched application's request engine, a fake back end answering from a
// thread of its own, the screen in a shown window. A 1 ms heartbeat timer on the UI thread measures the
// longest stall from the page's selection until the page shows the records. Each size runs several rounds;
// the medians are compared per record. Beside them, the day of one record's time as the page reads it and as
// Qt's date-time parser reads it.
// Target: at 100,000 records the stall per record within 2x the stall per record at 10,000.

#include "app/AppDelegate.h"
#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "platform/device/UserDefaults.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/backend/FakeBackend.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/points/records/CodeRecordViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int SmallReply = 10000;
constexpr int LargeReply = 100000;
constexpr double Target = 2.0;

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
    const int sizes[2] = {SmallReply, LargeReply};
    QByteArray replies[2];
    for (int size = 0; size < 2; ++size)
        replies[size] = processedReply(sizes[size], today);

    StallMeter meter;
    std::vector<double> stalls[2];
    bool allShown = true;
    for (int round = 0; round < Rounds; ++round) {
        for (int size = 0; size < 2; ++size) {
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
            int records = 0;
            for (const CodeRecordDayModel::Day &day : model->days())
                records += day.count();
            allShown = allShown && shown && model->sectionCount() == 7 && records > sizes[size] * 6 / 9;
            std::printf("round %d: %d records, longest stall %.1f ms\n", round + 1, sizes[size],
                        stalls[size].back());
        }
    }
    harness.setRoot(new ViewController);
    QMetaObject::invokeMethod(
        backend, [backend] { delete backend; }, Qt::BlockingQueuedConnection);
    backendThread.quit();
    backendThread.wait();

    const double small = BenchReport::median(stalls[0]);
    const double large = BenchReport::median(stalls[1]);
    report.figure("longest stall, 10,000 records", small, "ms");
    report.figure("longest stall, 100,000 records", large, "ms");
    const double perSmall = small * 1e3 / SmallReply;
    const double perLarge = large * 1e3 / LargeReply;
    report.figure("stall per record, 10,000 records", perSmall, "us");
    report.figure("stall per record, 100,000 records", perLarge, "us");
    report.atMost("per record, 100,000 vs 10,000 records", perSmall > 0 ? perLarge / perSmall : -1, "x",
                  Target);
    report.check("the week's records shown", allShown);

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
