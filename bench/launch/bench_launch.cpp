// From starting the process to the first painted window, and on to the first screen (the login screen), over
// an empty database file and over one of 300,000 scan records and 30,000 messages, beside a Qt hello world in
// the same executable, so that all load the same libraries. Each start is a process of its own; the starts
// take turns, several times over, and the medians are compared. Before each start over the big file the file
// leaves the page cache, as after the phone restarted. A 1 ms heartbeat timer on the UI thread measures the
// longest stall from the launch screen's paint to the login screen's (StallMeter), then, as long again, the
// worst gap of the login screen doing nothing.
// Targets: the client's first paint within 2x of the hello world's, over either file; the login screen,
// after the launch pause, over the big file within 1.5x of over the empty one; the longest stall over the
// big file within 2x of over the empty one, and each within the stall budget beyond the idle gap.

#include "app/AppDelegate.h"
#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "store/DatabaseUtil.h"
#include "ui/account/AccountScenes.h"
#include "ui/points/PointsScenes.h"
#include "ui/shell/ShellScenes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Starts = 7;
constexpr double PaintTarget = 2.0;
constexpr double ScreenTarget = 1.5;
constexpr double StallTarget = 2.0;
constexpr int Records = 300000;
constexpr int Messages = 30000;

// Calls back at the first paint of a widget once armed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> painted)
        : m_painted(std::move(painted)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_armed && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_armed = false;
            m_painted();
        }
        return false;
    }
    void arm() { m_armed = true; }

private:
    std::function<void()> m_painted;
    bool m_armed = true;
};

void report(const char *line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int runHello(QApplication &app) {
    FirstPaint paint([] {
        report("painted");
        QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
    });
    app.installEventFilter(&paint);
    QWidget window;
    window.resize(375, 667);
    window.show();
    return app.exec();
}

// As app/main starts the client. Up to the first paint (the launch screen), or on to the first screen after
// the launch pause, with the longest stall between the two paints and the idle gap of the screen after it.
int runClient(QApplication &app, bool untilScreen) {
    AppPaths::ensureCreated();
    AppConfig::setCurrent(AppConfig::loadDefault());
    registerShellScenes();
    registerPointsScenes();
    registerAccountScenes();
    AppDelegate delegate;
    StallMeter meter;
    FirstPaint paint([&] {
        if (!untilScreen) {
            report("painted");
            QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
            return;
        }
        if (!delegate.isLaunched()) {
            meter.start();
            return;
        }
        const double stall = meter.stopMs();
        report("painted");
        QTimer::singleShot(0, qApp, [&meter, stall] {
            const double idle = meter.idleMs(meter.lastRunMs());
            std::printf("stall %.3f idle %.3f\n", stall, idle);
            std::fflush(stdout);
            std::_Exit(0);
        });
    });
    QObject::connect(&delegate, &AppDelegate::launchFinished, &delegate, [&] {
        delegate.makeKeyAndVisible();
        paint.arm();
    });
    app.installEventFilter(&paint);
    delegate.showLaunchScreen();
    AppDelegate::LaunchOptions options;
    options.redirectConsole = false;
    options.installCrashHandler = false;
    delegate.didFinishLaunching(options);
    return app.exec();
}

// The database file of a data folder with its companions, out of the page cache (written out first).
void dropFromPageCache(const QString &dataFolder) {
    const QString file = dataFolder + QStringLiteral("/Documents/venora.sqlite");
    for (const QString &name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

struct Start {
    double ms = -1; // from starting the child to its paint; negative when it never painted
    double stallMs = -1;
    double idleMs = -1;
};

Start timedStart(const QString &mode, const QString &dataFolder) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VENORA_HOME", dataFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    Start start;
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {"--child", mode});
    QByteArray output;
    while (child.waitForReadyRead(30000)) {
        output += child.readAll();
        if (start.ms < 0 && output.contains("painted"))
            start.ms = double(timer.nsecsElapsed()) / 1e6;
        if (mode != "screen" && start.ms >= 0)
            break;
        if (const qsizetype at = output.indexOf("stall "); at >= 0 && output.indexOf('\n', at) > at) {
            std::sscanf(output.constData() + at, "stall %lf idle %lf", &start.stallMs, &start.idleMs);
            break;
        }
    }
    if (!child.waitForFinished(30000))
        child.kill();
    child.waitForFinished();
    return start;
}

// A data folder with the database file set up by the client, holding a week of scan records (none old
// enough for the launch's purge) and messages of every category.
void fillDataFolder(const QString &folder, int records, int messages) {
    AppPaths::setDataFolder(folder);
    AppPaths::ensureCreated();
    DatabaseUtil database;
    database.initDB();
    if (records > 0)
        database.execSql(
            QStringLiteral("insert into CodeRecord(userId,barCode,terminalCode,state,time) "
                           "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                           "select 'u' || (i % 3), '6' || substr('0000000000000000000' || i, -19), "
                           "'ZD33010600' || (i % 3), i % 2, date('now', '-' || (i % 7) || ' day') from n")
                .arg(records - 1));
    if (messages > 0)
        database.execSql(
            QStringLiteral(
                "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
                "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                "select '积分系统', '通知' || i, "
                "'您扫码的第' || i || '盒产品已获积分，本次获得' || (i % 50) || "
                "'分，累计积分请到积分中心查看，详见#url#www.example.cn/n/' || i || '#/url#。', "
                "'2026-03-' || substr('0' || (1 + i % 28), -2) || ' 08:00:00', 1 + i % 3, i % 2, 0, 0, "
                "'1380000000' || (i % 3) from n")
                .arg(messages - 1));
    database.execSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
}

double ratio(double value, double base) {
    return value > 0 && base > 0 ? value / base : -1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        const std::string mode = argv[2];
        return mode == "hello" ? runHello(app) : runClient(app, mode == "screen");
    }
    QCoreApplication app(argc, argv);
    BenchReport report("bench_launch");
    QTemporaryDir empty;
    QTemporaryDir big;
    fillDataFolder(empty.path(), 0, 0);
    fillDataFolder(big.path(), Records, Messages);
    const double bigMb = double(QFileInfo(big.filePath("Documents/venora.sqlite")).size()) / 1e6;
    const int pauseMs = AppConfig::loadDefault().launchPauseMs;

    std::vector<double> hello;
    std::vector<double> paint[2];
    std::vector<double> screen[2];
    std::vector<double> stall[2];
    std::vector<double> idle;
    const QString folders[2] = {empty.path(), big.path()};
    for (int i = 0; i < Starts; ++i) {
        hello.push_back(timedStart("hello", empty.path()).ms);
        for (int size = 0; size < 2; ++size) {
            if (size == 1)
                dropFromPageCache(folders[size]);
            paint[size].push_back(timedStart("client", folders[size]).ms);
            if (size == 1)
                dropFromPageCache(folders[size]);
            const Start shown = timedStart("screen", folders[size]);
            screen[size].push_back(shown.ms < 0 ? -1 : shown.ms - pauseMs);
            stall[size].push_back(shown.stallMs);
            idle.push_back(shown.idleMs);
        }
        std::printf("start %d: hello %.1f ms; first paint %.1f / %.1f ms, login screen %.1f / %.1f ms after "
                    "the pause, longest stall %.1f / %.1f ms (empty / big file)\n",
                    i + 1, hello.back(), paint[0].back(), paint[1].back(), screen[0].back(), screen[1].back(),
                    stall[0].back(), stall[1].back());
        std::fflush(stdout);
    }
    const double helloMs = BenchReport::median(hello);
    const double paintMs[2] = {BenchReport::median(paint[0]), BenchReport::median(paint[1])};
    const double screenMs[2] = {BenchReport::median(screen[0]), BenchReport::median(screen[1])};
    const double stallMs[2] = {BenchReport::median(stall[0]), BenchReport::median(stall[1])};
    const double idleMs = BenchReport::median(idle);
    report.figure("big file size", bigMb, "MB");
    report.figure("hello world first paint", helloMs, "ms");
    report.figure("client first paint, empty file", paintMs[0], "ms");
    report.figure("client first paint, big file", paintMs[1], "ms");
    report.atMost("first paint vs hello world, empty file", ratio(paintMs[0], helloMs), "x", PaintTarget);
    report.atMost("first paint vs hello world, big file", ratio(paintMs[1], helloMs), "x", PaintTarget);
    report.figure("login screen past the pause, empty file", screenMs[0], "ms");
    report.figure("login screen past the pause, big file", screenMs[1], "ms");
    report.atMost("login screen, big vs empty file", ratio(screenMs[1], screenMs[0]), "x", ScreenTarget);
    report.figure("launch, longest stall, empty file", stallMs[0], "ms");
    report.figure("launch, longest stall, big file", stallMs[1], "ms");
    report.figure("login screen idle, worst gap", idleMs, "ms");
    report.atMost("launch stall, big vs empty file", ratio(stallMs[1], stallMs[0]), "x", StallTarget);
    report.stallVsIdle("launch stall vs idle gap, empty file", stallMs[0], idleMs);
    report.stallVsIdle("launch stall vs idle gap, big file", stallMs[1], idleMs);
    return report.finish();
}
