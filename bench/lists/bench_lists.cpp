// The long lists as a user meets them, at 100 and at 10,000 records, each run timed up to the painted window:
// - the mall's product list: a reply of that many products handed to its paged list;
// - the mall's list with one record replaced (what an order reply does to the exchange list);
// - the message list: opening a category of that many stored messages;
// - the message list: a tap on a star;
// - the message list: the End key, from the top of a list just opened down to its oldest message.
// The memory of a process that opened each list, with 10,000 rows and with 100, is read from child processes.
// Times are the UI thread's own processor time (the machine may be busy with other work): what the thread
// spends before it can take the next event. Beside each, the longest stall of the UI thread's event loop
// (StallMeter), which also holds what the thread waits for, and the worst gap of the event loop with a screen
// doing nothing, in the same run.
// A replace and a star tap take well under a millisecond: each is timed one operation at a time, many
// times, with the list of 100 and the list of 10,000 open side by side and taken in turns in short blocks,
// so a change in the machine's load falls on both sizes alike; the median operation stands for each size.
// Targets: every timed run at 10,000 within 2x of the same run at 100, and its longest stall at either size
// within the stall budget beyond the idle gap; memory at 10,000 within 50 MB of 100.

#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationBarStyle.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhoneWindow.h"
#include "platform/screens/TableView.h"
#include "store/DatabaseUtil.h"
#include "ui/points/PointsScenes.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/mall/IntegralShopViewController.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/messages/MsgListViewController.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

namespace {

constexpr int Small = 100;
constexpr int Large = 10000;
constexpr double TimeTarget = 2.0;
constexpr double MemoryTargetMb = 50.0;
const QString Phone = QStringLiteral("13800000001");

// Seconds of processor time the calling thread has used.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void dropDeleted() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

QJsonObject product(int index, int generation = 0) {
    const bool single = index % 3 == 0;
    return QJsonObject{
        {"product",
         QJsonObject{{"productName",
                      QStringLiteral("第%1号赠品 维生素C咀嚼片%2片装").arg(index).arg(20 + index % 40)},
                     {"mobileListImg", ""},
                     {"mobileUrl", QStringLiteral("/mobile/product/%1.jsp").arg(index)},
                     {"integralSwitch", single ? 1 : 2}}},
        {"exchangePoint", QString::number(100 + index * 7 + generation)},
        {"id", index},
    };
}

QJsonObject productReply(int count) {
    QJsonArray list;
    for (int index = 0; index < count; ++index)
        list.append(product(index));
    return QJsonObject{{"dataList", list}, {"totalPage", 1}};
}

// One application with the phone window and its navigation stack, a data folder of its own and a session.
class Bench {
public:
    Bench() {
        AppPaths::setDataFolder(m_data.path());
        AppPaths::ensureCreated();
        AppConfig config = AppConfig::builtIn();
        config.launchPauseMs = 0;
        AppConfig::setCurrent(config);
        AppState::reset();
        Clock::setScale(0.0);
        NavigationBarStyle::apply();
        UserDefaults::standard().setValue(QStringLiteral("username"), Phone);
        UserDefaults::standard().setValue(QStringLiteral("userId"), QStringLiteral("1001"));
        DatabaseUtil().initDB();
        m_window = std::make_unique<PhoneWindow>();
        m_window->setRootController(new NavigationController);
        m_window->show();
        navigation()->setViewControllers({new ViewController}, false);
        settle();
    }

    NavigationController *navigation() const { return m_window->rootNavigationController(); }
    void paint() { m_window->repaint(); }

    StallMeter meter;
    std::map<std::string, std::vector<double>> stalls; // of each timed run, in milliseconds

    // The mall over the root, its product list answered by the bench.
    IntegralShopViewController *openMall() {
        auto *mall = new IntegralShopViewController;
        navigation()->pushViewController(mall, false);
        settle();
        mall->paging()->setSender([this](const QString &, const QJsonObject &, QObject *,
                                         BaseEngine::Completion completion,
                                         BaseEngine::ErrorHandler) { m_reply = std::move(completion); });
        return mall;
    }

    // Asks the first page and answers it with the reply; the time from the answer to the painted window.
    double answerFirstPage(IntegralShopViewController *mall, const QJsonObject &reply) {
        mall->paging()->loadFirstPage();
        const double start = threadSeconds();
        m_reply(reply);
        settle();
        paint();
        return threadSeconds() - start;
    }

    // Stores count messages of the type for the session's account, in place of those it held: every third
    // with a line break and a link, every third a longer text, newest first by a time of their own.
    void storeMessages(int count, int type = 1) {
        DatabaseUtil database;
        database.execSql(QStringLiteral("delete from ofmessage where type = %1").arg(type));
        database.execSql(
            "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < " +
            QString::number(count - 1) +
            ") select '积分系统' || (i % 7), '通知' || i, "
            "case i % 3 when 0 then '您扫码的第' || i || '盒产品已获积分<br>本次获得' || (i % 50) || "
            "'分，累计积分请到积分中心查看，详见#url#www.example.cn/n/' || i || '#/url#。' "
            "when 1 then '活动' || i || '：本月扫码满一百盒赠送维生素C一瓶，数量有限，先到先得。' "
            "else '第' || i || '条消息' end, "
            "'2026-' || substr('0' || (1 + i / 2000), -2) || '-' || substr('0' || (1 + i / 70 % 28), -2) || "
            "' ' "
            "|| substr('0' || (i / 60 % 24), -2) || ':' || substr('0' || (i % 60), -2) || ':00', " +
            QString::number(type) + ", 0, 0, 0, '" + Phone + "' from n");
    }

    // Opens the list of the count stored messages, up to the painted window with every message in it (the
    // older ones come from a worker thread: waiting for them sleeps, and what the UI thread does with them
    // counts).
    MsgListViewController *openMessages(int count, int type = 1) {
        auto *list = new MsgListViewController;
        list->setType(type);
        navigation()->pushViewController(list, false);
        waitForAllMessages(list, count);
        return list;
    }

    static void waitForAllMessages(MsgListViewController *list, int count) {
        settle();
        while (list->msglistArray().size() < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    }

    // Puts the screen on top of the others kept in the stack, without animation, and paints it.
    void bringToTop(ViewController *screen) {
        QList<ViewController *> stack = navigation()->viewControllers();
        stack.removeAll(screen);
        stack.append(screen);
        navigation()->setViewControllers(stack, false);
        settle();
        paint();
    }

    void popToRoot() {
        navigation()->popToRootViewController(false);
        dropDeleted();
    }

private:
    QTemporaryDir m_data;
    std::unique_ptr<PhoneWindow> m_window;
    BaseEngine::Completion m_reply;
};

Bench *bench = nullptr;

std::string runName(const char *name, int count) {
    return std::string(name) + "/" + std::to_string(count);
}

void mallOpen(benchmark::State &state) {
    const int count = int(state.range(0));
    const QJsonObject reply = productReply(count);
    IntegralShopViewController *mall = bench->openMall();
    for (auto _ : state) {
        bench->answerFirstPage(mall, productReply(0)); // the list starts empty every time
        dropDeleted();
        bench->meter.start();
        state.SetIterationTime(bench->answerFirstPage(mall, reply));
        bench->stalls[runName("mall open", count)].push_back(bench->meter.stopMs());
    }
    bench->popToRoot();
}

void messagesOpen(benchmark::State &state) {
    const int count = int(state.range(0));
    bench->storeMessages(count);
    for (auto _ : state) {
        bench->meter.start();
        const double start = threadSeconds();
        bench->openMessages(count);
        state.SetIterationTime(threadSeconds() - start);
        bench->stalls[runName("messages open", count)].push_back(bench->meter.stopMs());
        bench->popToRoot();
    }
}

// Samples of one short operation on a screen with 100 records and one with 10,000, both kept open: blocks of
// operations on each in turn, the first size alternating, each operation timed up to the painted window.
struct PairedSamples {
    std::vector<double> small; // seconds of processor time
    std::vector<double> large;
    std::vector<double> smallStalls; // milliseconds
    std::vector<double> largeStalls;
};

constexpr int Blocks = 40;
constexpr int PerBlock = 15;

// prepare runs, untimed, each time a screen comes on top, and before each operation when that is set.
PairedSamples samplePaired(ViewController *small, ViewController *large,
                           const std::function<void(ViewController *, int)> &operation,
                           const std::function<void(ViewController *)> &prepare = {},
                           bool prepareEach = false) {
    PairedSamples samples;
    int round = 0;
    for (int block = 0; block < Blocks; ++block) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool isSmall = (block + turn) % 2 == 0;
            ViewController *screen = isSmall ? small : large;
            bench->bringToTop(screen);
            if (prepare)
                prepare(screen);
            for (int i = 0; i < PerBlock; ++i) {
                if (prepare && prepareEach && i > 0) {
                    prepare(screen);
                    settle();
                    bench->paint();
                }
                bench->meter.start();
                const double start = threadSeconds();
                operation(screen, ++round);
                settle();
                bench->paint();
                (isSmall ? samples.small : samples.large).push_back(threadSeconds() - start);
                (isSmall ? samples.smallStalls : samples.largeStalls).push_back(bench->meter.stopMs());
                dropDeleted();
            }
        }
    }
    return samples;
}

// The End key on a list just opened: from the first messages down to the oldest one. The rows on the way are
// not measured, so 10,000 cost what 100 cost.
PairedSamples messagesToEnd() {
    bench->storeMessages(Small, 2);
    bench->storeMessages(Large, 1);
    MsgListViewController *small = bench->openMessages(Small, 2);
    MsgListViewController *large = bench->openMessages(Large, 1);
    const PairedSamples samples = samplePaired(
        small, large,
        [](ViewController *screen, int) {
            auto *list = static_cast<MsgListViewController *>(screen);
            list->msgTableView()->setFocus();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QCoreApplication::sendEvent(list->msgTableView(), &end);
        },
        [](ViewController *screen) {
            auto *list = static_cast<MsgListViewController *>(screen);
            Bench::waitForAllMessages(list, list->type() == 2 ? Small : Large);
            // As just opened: at the top, no row measured.
            list->msgTableView()->verticalScrollBar()->setValue(0);
            list->msgTableView()->reloadData();
        },
        true);
    bench->popToRoot();
    return samples;
}

// Both sizes of a figure and the ratio between them, then the longest stall of each against the idle gap
// (medians, in milliseconds).
struct SizeFigures {
    double small;
    double large;
    double smallStall;
    double largeStall;
};

void sizeTargets(BenchReport &report, const std::string &figure, const SizeFigures &at, double idle) {
    report.figure(figure + " @100", at.small, "ms");
    report.figure(figure + " @10k", at.large, "ms");
    report.atMost(figure + " @10k vs @100", at.small > 0 ? at.large / at.small : -1, "x", TimeTarget);
    report.stallVsIdle(figure + " @100, longest stall vs idle gap", at.smallStall, idle);
    report.stallVsIdle(figure + " @10k, longest stall vs idle gap", at.largeStall, idle);
}

void pairedTarget(BenchReport &report, const char *figure, const PairedSamples &samples, double idle) {
    sizeTargets(report, figure,
                {BenchReport::median(samples.small) * 1e3, BenchReport::median(samples.large) * 1e3,
                 BenchReport::median(samples.smallStalls), BenchReport::median(samples.largeStalls)},
                idle);
}

// One record of the mall's list replaced (what an order reply does to the exchange list).
PairedSamples mallReplace() {
    IntegralShopViewController *small = bench->openMall();
    bench->answerFirstPage(small, productReply(Small));
    IntegralShopViewController *large = bench->openMall();
    bench->answerFirstPage(large, productReply(Large));
    const PairedSamples samples = samplePaired(small, large, [](ViewController *screen, int round) {
        static_cast<IntegralShopViewController *>(screen)->paging()->replaceRecord(1, product(1, round));
    });
    bench->popToRoot();
    return samples;
}

// A tap on the first row's star (it turns on and off in turns). The two lists are of two categories; coming
// back on top, a list reads its messages again, and the sampling waits for all of them.
PairedSamples messagesStar() {
    bench->storeMessages(Small, 2);
    bench->storeMessages(Large, 1);
    MsgListViewController *small = bench->openMessages(Small, 2);
    MsgListViewController *large = bench->openMessages(Large, 1);
    const PairedSamples samples = samplePaired(
        small, large,
        [](ViewController *screen, int) { static_cast<MsgListViewController *>(screen)->scAction(0); },
        [](ViewController *screen) {
            auto *list = static_cast<MsgListViewController *>(screen);
            Bench::waitForAllMessages(list, list->type() == 2 ? Small : Large);
        });
    bench->popToRoot();
    return samples;
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// In a child process: opens the list with count rows and prints the resident memory in kB.
int childMemory(const std::string &list, int count) {
    Bench child;
    bench = &child;
    if (list == "mall") {
        IntegralShopViewController *mall = child.openMall();
        child.answerFirstPage(mall, productReply(count));
    } else {
        child.storeMessages(count);
        child.openMessages(count);
    }
    dropDeleted();
    std::printf("rss %ld\n", residentKb());
    return 0;
}

double childResidentMb(const char *list, int count) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), QString::fromLatin1(list), QString::number(count)});
    if (!child.waitForFinished(-1))
        return -1;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("rss "))
            return line.mid(4).toDouble() / 1024.0;
    return -1;
}

void timedTarget(BenchReport &report, const char *name, const char *figure, double idle) {
    sizeTargets(report, figure,
                {report.nanoseconds(runName(name, Small)) / 1e6,
                 report.nanoseconds(runName(name, Large)) / 1e6,
                 BenchReport::median(bench->stalls[runName(name, Small)]),
                 BenchReport::median(bench->stalls[runName(name, Large)])},
                idle);
}

// The worst gap of the event loop over the window's root screen doing nothing, the median of a few spells.
double idleGap() {
    constexpr int Spells = 5;
    constexpr int SpellMs = 500;
    std::vector<double> gaps;
    for (int spell = 0; spell < Spells; ++spell)
        gaps.push_back(bench->meter.idleMs(SpellMs));
    return BenchReport::median(gaps);
}

void memoryTarget(BenchReport &report, const char *list, const char *figure) {
    const double small = childResidentMb(list, Small);
    const double large = childResidentMb(list, Large);
    report.figure(std::string(figure) + " memory @100", small, "MB");
    report.figure(std::string(figure) + " memory @10k", large, "MB");
    report.atMost(std::string(figure) + " memory @10k minus @100",
                  small > 0 && large > 0 ? large - small : -1, "MB", MemoryTargetMb);
}

} // namespace

int main(int argc, char **argv) {
    prepareShellBeforeApplication();
    preparePointsBeforeApplication();
    QApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--memory")
        return childMemory(argv[2], std::atoi(argv[3]));

    Bench shared;
    bench = &shared;
    for (auto [name, function] :
         {std::pair{"mall open", &mallOpen}, std::pair{"messages open", &messagesOpen}}) {

        for (int count : {Small, Large})
            benchmark::RegisterBenchmark(runName(name, count).c_str(), function)
                ->Arg(count)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchReport report("bench_lists");
    benchmark::RunSpecifiedBenchmarks(&report);

    const double idle = idleGap();
    report.figure("root screen idle, worst gap", idle, "ms");
    timedTarget(report, "mall open", "mall list open", idle);
    pairedTarget(report, "mall list replace one record", mallReplace(), idle);
    timedTarget(report, "messages open", "message list open", idle);
    pairedTarget(report, "message list star tap", messagesStar(), idle);
    pairedTarget(report, "message list End key", messagesToEnd(), idle);
    memoryTarget(report, "mall", "mall list");
    memoryTarget(report, "messages", "message list");
    benchmark::Shutdown();
    return report.finish();
}
