// From starting the process to the first painted window: the client as app/main starts it (its configured
// launch pause included) beside a Qt hello world in the same executable, so both load the same libraries.
// Each start is a process of its own, run several times; the medians are compared.
// Target: the client's first paint within 2x the hello world's.

#include "app/AppDelegate.h"
#include "bench/support/BenchReport.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "ui/account/AccountScenes.h"
#include "ui/points/PointsScenes.h"
#include "ui/shell/ShellScenes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int Starts = 7;
constexpr double Target = 2.0;

// Reports the first paint of a widget once armed, on standard output, and ends the process.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool armed)
        : m_armed(armed) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_armed && !m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            std::printf("painted\n");
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
        }
        return false;
    }
    void arm() { m_armed = true; }

private:
    bool m_armed;
    bool m_seen = false;
};

int runHello(QApplication &app) {
    FirstPaint paint(true);
    app.installEventFilter(&paint);
    QWidget window;
    window.resize(375, 667);
    window.show();
    return app.exec();
}

// As app/main starts the client; untilScreen waits for the first screen after the launch pause.
int runClient(QApplication &app, bool untilScreen) {
    FirstPaint paint(!untilScreen);
    AppPaths::ensureCreated();
    AppConfig::setCurrent(AppConfig::loadDefault());
    registerShellScenes();
    registerPointsScenes();
    registerAccountScenes();
    AppDelegate delegate;
    QObject::connect(&delegate, &AppDelegate::launchFinished, &delegate, [&delegate, &paint, untilScreen] {
        if (untilScreen)
            paint.arm();
        delegate.makeKeyAndVisible();
    });
    app.installEventFilter(&paint);
    delegate.showLaunchScreen();
    AppDelegate::LaunchOptions options;
    options.redirectConsole = false;
    options.installCrashHandler = false;
    delegate.didFinishLaunching(options);
    return app.exec();
}

// Milliseconds from starting the child to its report; negative when it never reported.
double timedStart(const QString &mode, const QString &dataFolder) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VENORA_HOME", dataFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {"--child", mode});
    while (child.waitForReadyRead(10000)) {
        if (child.readAll().contains("painted")) {
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            child.waitForFinished();
            return ms;
        }
    }
    child.kill();
    child.waitForFinished();
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        const std::string mode = argv[2];
        return mode == "hello" ? runHello(app) : runClient(app, mode == "screen");
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    BenchReport report("bench_launch");
    std::vector<double> hello;
    std::vector<double> client;
    std::vector<double> screen;
    for (int i = 0; i < Starts; ++i) {
        hello.push_back(timedStart("hello", data.path()));
        client.push_back(timedStart("client", data.path()));
        screen.push_back(timedStart("screen", data.path()));
        std::printf("start %d: hello %.1f ms, client first paint %.1f ms, first screen %.1f ms\n", i + 1,
                    hello.back(), client.back(), screen.back());
    }
    const double helloMs = BenchReport::median(hello);
    const double clientMs = BenchReport::median(client);
    report.figure("hello world first paint", helloMs, "ms");
    report.figure("client first paint", clientMs, "ms");
    report.atMost("client first paint vs hello world", helloMs > 0 ? clientMs / helloMs : -1, "x", Target);
    report.figure("client first screen (after the launch pause)", BenchReport::median(screen), "ms");
    return report.finish();
}
