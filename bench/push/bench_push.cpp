// Pushes arriving in a burst, on the whole road: a real prosody, the back end's push sender on a thread of
// its own, and the launched application delegate receiving on the UI thread, storing, counting and
// notifying. Every push is a message of its own, as the back end sends them: its own stanza id, title and
// time. A 1 ms heartbeat timer on the UI thread measures the longest stall from the first push sent until
// every push is stored, counted and notified, and, in the quiet before each round, the worst gap of the
// screen doing nothing. Each burst size runs several rounds; the medians are compared.
// Targets: the longest stall while 1,000 pushes arrive within 5x the longest stall for 10 pushes, and each
// within the stall budget beyond the idle gap; every push stored once, counted and notified.

#include "app/AppDelegate.h"
#include "app/PushMessageReceiver.h"
#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/UnreadCount.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "store/DatabaseUtil.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

#include <gloox/tag.h>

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
    // Each push has a number of its own over the whole run: its stanza id, its title and its time a second
    // after the one before.
    void send(int count) {
        QMetaObject::invokeMethod(this, [this, count] {
            const QDateTime start(QDate(2025, 6, 15), QTime(10, 0));
            for (int i = 0; i < count; ++i) {
                const int number = ++m_sent;
                const QString body =
                    QStringLiteral(R"({"sender":"总部","title":"积分通知 %1","content":)"
                                   R"("第%1条<br>积分已到账","stime":"%2","type":%3})")
                        .arg(number)
                        .arg(start.addSecs(number).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                        .arg(1 + number % 3);
                gloox::Tag message("message");
                message.addAttribute("to", m_to.toStdString());
                message.addAttribute("type", "chat");
                message.addAttribute("id", QStringLiteral("push-%1").arg(number).toStdString());
                new gloox::Tag(&message, "body", body.toStdString());
                m_peer->sendRaw(message);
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
    int m_sent = 0;
};

// How many pushes the notifications fired so far stand for: one each, a burst's notice its count.
int notifiedPushes(const RecordingLocalNotifier &notifier) {
    static const QRegularExpression burst(QStringLiteral("^收到(\\d+)条新消息$"));
    int pushes = 0;
    for (const RecordingLocalNotifier::Call &call : notifier.fired()) {
        const QRegularExpressionMatch match = burst.match(call.body);
        pushes += match.hasMatch() ? match.captured(1).toInt() : 1;
    }
    return pushes;
}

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
    UnreadCount::instance().beginSession(Phone);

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
    std::vector<double> idle;
    bool allStored = true;
    bool allNotified = true;
    int notifications[2] = {0, 0};
    const int bursts[2] = {SmallBurst, LargeBurst};
    for (int round = 0; round < Rounds && allStored && allNotified; ++round) {
        for (int size = 0; size < 2 && allStored && allNotified; ++size) {
            const int before = database.SearchuUreadMsgCount(Phone);
            // The previous burst is stored and notified: meanwhile the worst gap of the screen doing nothing.
            idle.push_back(meter.idleMs(1500));
            notifier.clear();
            meter.start();
            sender.send(bursts[size]);
            const bool counted = StallMeter::waitUntil(
                [&] { return UnreadCount::instance().count() == before + bursts[size]; }, 60000);
            // Until the last push's notification, or its burst's, is out.
            const bool notified = StallMeter::waitUntil(
                [&] { return notifiedPushes(notifier) >= bursts[size]; }, counted ? 60000 : 0);
            stalls[size].push_back(meter.stopMs());
            const int stored = database.SearchuUreadMsgCount(Phone) - before;
            allStored = counted && stored == bursts[size];
            allNotified = notified && notifiedPushes(notifier) == bursts[size];
            notifications[size] = int(notifier.fired().size());
            std::printf("round %d: %d pushes, %d stored, longest stall %.1f ms, %d notifications\n",
                        round + 1, bursts[size], stored, stalls[size].back(), notifications[size]);
            std::fflush(stdout);
        }
    }
    const double small = BenchReport::median(stalls[0]);
    const double large = BenchReport::median(stalls[1]);
    report.figure("longest stall, 10 pushes", small, "ms");
    report.figure("longest stall, 1,000 pushes", large, "ms");
    report.atMost("1,000 vs 10 pushes, longest stall", small > 0 ? large / small : -1, "x", Target);
    const double idleMs = BenchReport::median(idle);
    report.figure("idle, worst gap", idleMs, "ms");
    report.stallVsIdle("longest stall vs idle gap, 10 pushes", small, idleMs);
    report.stallVsIdle("longest stall vs idle gap, 1,000 pushes", large, idleMs);
    report.figure("notifications for 1,000 pushes", notifications[1], "");
    report.check("every push stored once and counted", allStored);
    report.check("every push notified", allNotified);
    stream->disconnect();
    LocalNotifier::setInstance(nullptr);
    const int status = report.finish();
    std::fclose(logFile);
    logFile = nullptr;
    return status;
}
