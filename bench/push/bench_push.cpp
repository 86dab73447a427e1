// Pushes arriving in a burst, on the whole road: a real prosody, the back end's push sender on a thread of
// its own, and the launched application delegate receiving on the UI thread, storing, counting and
// notifying. A 1 ms heartbeat timer on the UI thread measures the longest stall from the first push sent
// until every push is stored and its notifications are out. Each burst size runs several rounds; the
// medians are compared.
// Target: the longest stall while 1,000 pushes arrive within 5x the longest stall for 10 pushes.

#include "app/AppDelegate.h"
#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "store/DatabaseUtil.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int SmallBurst = 10;
constexpr int LargeBurst = 1000;
constexpr double Target = 5.0;
const QString Password = QStringLiteral("123456");
const QString Phone = QStringLiteral("13800000007");
const QString PushUser = QStringLiteral("push");

// The back end's push sender, signed in and sending from a thread of its own.
class Sender : public QObject {
public:
    Sender(const Prosody &server, const QString &to)
        : m_host(server.host())
        , m_port(server.port())
        , m_domain(server.domain())
        , m_to(to) {
        moveToThread(&m_thread);
        m_thread.start();
    }
    ~Sender() override {
        QMetaObject::invokeMethod(
            this, [this] { m_peer.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool signIn() {
        bool signedIn = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                m_peer = std::make_unique<XmppPeer>(m_host, m_port, PushUser, m_domain, "backend", Password);
                signedIn = m_peer->signIn();
            },
            Qt::BlockingQueuedConnection);
        return signedIn;
    }
    void send(int count) {
        QMetaObject::invokeMethod(this, [this, count] {
            for (int i = 0; i < count; ++i) {
                const QString body = QStringLiteral(R"({"sender":"总部","title":"积分通知 %1","content":)"
                                                    R"("第%1条<br>积分已到账","stime":"2025-06-15 10:00:%2",)"
                                                    R"("type":%3})")
                                         .arg(i)
                                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                                         .arg(1 + i % 3);
                m_peer->sendMessage(m_to, body);
            }
        });
    }

private:
    QThread m_thread;
    QString m_host;
    quint16 m_port;
    QString m_domain;
    QString m_to;
    std::unique_ptr<XmppPeer> m_peer;
};

FILE *logFile = nullptr;

// The client's log goes to a file, as the launched client's console does.
void writeLog(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (logFile)
        std::fprintf(logFile, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    BenchReport report("bench_push");
    QTemporaryDir home;
    AppPaths::setDataFolder(home.path());
    AppPaths::ensureCreated();
    logFile = std::fopen(qPrintable(home.filePath("error.log")), "a");
    qInstallMessageHandler(writeLog);

    Prosody server;
    if (!Prosody::isInstalled() || !server.start()) {
        std::fprintf(stderr, "bench_push: prosody cannot run: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    for (const QString &user : {Phone, PushUser})
        server.registerAccount(user, Password);

    AppConfig config = AppConfig::builtIn();
    config.launchPauseMs = 0;
    config.xmppTls = false;
    config.xmppDomain = server.domain();
    config.pushSender = PushUser + "@" + server.domain();
    AppConfig::setCurrent(config);
    AppState::reset();
    UserDefaults::resetStandard();
    RecordingLocalNotifier notifier;
    LocalNotifier::setInstance(&notifier);

    AppDelegate delegate;
    AppDelegate::LaunchOptions options;
    options.redirectConsole = false;
    options.installCrashHandler = false;
    delegate.didFinishLaunching(options);
    UserDefaults::standard().setValue(QStringLiteral("username"), Phone);

    XmppStream *stream = XMPPManager::getInstance();
    stream->setHostName(server.host());
    stream->setHostPort(server.port());
    stream->setMyJID(Phone, server.domain(), config.xmppResource);
    QObject::connect(stream, &XmppStream::connected, stream,
                     [stream] { stream->authenticateWithPassword(Password); });
    stream->connectToServer();
    Sender sender(server, Phone + "@" + server.domain());
    if (!StallMeter::waitUntil([stream] { return stream->isAuthenticated(); }, 15000) || !sender.signIn()) {
        std::fprintf(stderr, "bench_push: cannot sign in\n");
        return 1;
    }

    DatabaseUtil database;
    StallMeter meter;
    std::vector<double> stalls[2];
    bool allStored = true;
    int notifications[2] = {0, 0};
    const int bursts[2] = {SmallBurst, LargeBurst};
    for (int round = 0; round < Rounds; ++round) {
        for (int size = 0; size < 2; ++size) {
            const int before = database.SearchuUreadMsgCount(Phone);
            // Quiet first: the previous burst's notifications are out.
            StallMeter::waitUntil([] { return false; }, 1500);
            notifier.clear();
            meter.start();
            sender.send(bursts[size]);
            const bool stored = StallMeter::waitUntil(
                [&] { return AppState::instance().unreadMessageCount == before + bursts[size]; }, 60000);
            // Until a second after the last push: its notification, or the burst's, is out.
            StallMeter::waitUntil([] { return false; }, 1300);
            stalls[size].push_back(meter.stopMs());
            allStored = allStored && stored && database.SearchuUreadMsgCount(Phone) == before + bursts[size];
            int scheduled = 0;
            for (const RecordingLocalNotifier::Call &call : notifier.calls())
                scheduled += call.name == QStringLiteral("scheduleNotification") ? 1 : 0;
            notifications[size] = scheduled;
            std::printf("round %d: %d pushes, longest stall %.1f ms, %d notifications\n", round + 1,
                        bursts[size], stalls[size].back(), scheduled);
        }
    }
    const double small = BenchReport::median(stalls[0]);
    const double large = BenchReport::median(stalls[1]);
    report.figure("longest stall, 10 pushes", small, "ms");
    report.figure("longest stall, 1,000 pushes", large, "ms");
    report.atMost("1,000 vs 10 pushes, longest stall", small > 0 ? large / small : -1, "x", Target);
    report.figure("notifications for 1,000 pushes", notifications[1], "");
    report.check("every push stored and counted", allStored);
    stream->disconnect();
    LocalNotifier::setInstance(nullptr);
    const int status = report.finish();
    std::fclose(logFile);
    logFile = nullptr;
    return status;
}
