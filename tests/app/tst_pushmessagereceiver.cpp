#include "app/AppDelegate.h"
#include "app/PushMessageReceiver.h"
#include "app/SessionLogout.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/UnreadCount.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "push/PushBody.h"
#include "push/XMPPManager.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "store/DatabaseUtil.h"
#include "store/UnreadCountReader.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/TcpRelay.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <gloox/tag.h>
#include <sqlite3.h>

namespace {

const QString Password = QStringLiteral("123456");
const QString Phone = QStringLiteral("13800000007");
const QString PushUser = QStringLiteral("push");
const QString OtherUser = QStringLiteral("other");
const QString NextAccount = QStringLiteral("13900000008"); // logs in after a logout

QString childText(const gloox::Tag &tag, const char *name) {
    const gloox::Tag *child = tag.findChild(name);
    return child ? QString::fromStdString(child->cdata()) : QString();
}

QString pushBody(const QString &title, const QString &content = QStringLiteral("c")) {
    return QStringLiteral(
               R"({"sender":"s","title":"%1","content":"%2","stime":"2024-01-06 10:00:00","type":1})")
        .arg(title, content);
}

// The child process of the kill tests: a receiver of its own on the test's data folder, signed in through
// the address given, saying on its output when it has signed in and when a push reached the receiver.
// VENORA_PUSH_CHILD holds "data folder|host|port|domain|push sender".
int runPushChild() {
    int argc = 1;
    char name[] = "push-child";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const QStringList setting = qEnvironmentVariable("VENORA_PUSH_CHILD").split(QLatin1Char('|'));
    AppPaths::setDataFolder(setting.value(0));
    AppConfig config = AppConfig::builtIn();
    config.xmppTls = false;
    config.pushSender = setting.value(4);
    AppConfig::setCurrent(config);
    RecordingLocalNotifier notifier;
    LocalNotifier::setInstance(&notifier);
    UserDefaults::standard().setValue(QStringLiteral("username"), Phone);
    XmppStream stream;
    stream.setHostName(setting.value(1));
    stream.setHostPort(quint16(setting.value(2).toUInt()));
    stream.setMyJID(Phone, setting.value(3), QStringLiteral("killed"));
    PushMessageReceiver receiver(nullptr, &stream);
    const auto say = [](const char *line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    };
    QObject::connect(&stream, &XmppStream::connected, [&] { stream.authenticateWithPassword(Password); });
    QObject::connect(&stream, &XmppStream::authenticated, [&] { say("signed-in\n"); });
    QObject::connect(&stream, &XmppStream::messageReceived, &receiver,
                     &PushMessageReceiver::didReceiveMessage);
    QObject::connect(&stream, &XmppStream::messageReceived, [&] { say("delivered\n"); });
    stream.connectToServer();
    return application.exec();
}

} // namespace

// The push link through a real prosody: the launched application delegate observes the shared stream, a
// second client plays the back end.
class TestPushMessageReceiver : public QObject {
    Q_OBJECT

private:
    struct Posted {
        QString name;
        QVariant object;
        int storedCount; // unread messages in the file when the notification was posted
    };

    QTemporaryDir m_home;
    Prosody m_server;
    std::unique_ptr<TcpRelay> m_relay; // between the client and the server: a test can cut the connection
    RecordingLocalNotifier m_notifier;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<XmppPeer> m_pushSender;
    std::unique_ptr<XmppPeer> m_otherSender;
    std::unique_ptr<XmppPeer> m_secondLogin; // the same account on another resource: sees the presences
    QList<Posted> m_posted;
    DatabaseUtil m_database;

    XmppStream *stream() const { return XMPPManager::getInstance(); }

    std::unique_ptr<XmppPeer> signedInPeer(const QString &user, const QString &resource) {
        auto peer = std::make_unique<XmppPeer>(m_server.host(), m_server.port(), user, m_server.domain(),
                                               resource, Password);
        return peer->signIn() ? std::move(peer) : nullptr;
    }

    int unreadCount() { return m_database.SearchuUreadMsgCount(Phone); }

    // What reached the notifier besides the badge (which follows every change of the count).
    QStringList notificationCalls() const {
        QStringList names = m_notifier.callNames();
        names.removeAll(QStringLiteral("setBadgeNumber"));
        return names;
    }

    // How many stored messages of the account carry the title.
    int storedWithTitle(const QString &title) {
        const QList<OfMessage> stored = m_database.SearchMsgWithType(1, Phone);
        return int(std::count_if(stored.cbegin(), stored.cend(),
                                 [&](const OfMessage &message) { return message.msgtitle == title; }));
    }

    // The server keeps what a session left unacknowledged only when no other session of the account is
    // signed in (it would otherwise answer the sender with an error).
    void signOutOtherSessions() {
        if (!m_secondLogin->isSignedIn())
            return;
        m_secondLogin->close();
        QTest::qWait(300);
    }

    // Keeps the receiver's writer from storing (it waits before each batch) while the flag is set.
    void holdWriter(const std::shared_ptr<std::atomic<bool>> &held) {
        m_delegate->pushMessageReceiver()->setBeforeWrite([held] {
            while (*held)
                QThread::msleep(5);
        });
    }

    // Sends a message and waits until the stream has delivered it to every observer and, for a push that is
    // taken, until it is stored and announced.
    bool deliver(XmppPeer &from, const QString &body, bool taken = true) {
        QSignalSpy delivered(stream(), &XmppStream::messageReceived);
        const qsizetype posted = m_posted.size();
        from.sendMessage(stream()->myJID(), body);
        if (!delivered.wait(5000))
            return false;
        if (!taken) {
            QTest::qWait(10);
            return true;
        }
        return QTest::qWaitFor([&] { return m_posted.size() >= posted + 2; }, 5000);
    }

    // Another program holding the file: the writer waits at "begin" until release.
    struct FileHolder {
        sqlite3 *db = nullptr;
        explicit FileHolder(const QString &path) {
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
        }
        void release() {
            if (!db)
                return;
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
        ~FileHolder() { release(); }
    };

    // Signs the shared stream in again the way the login does.
    bool logIn() {
        UserDefaults::standard().setValue(QStringLiteral("username"), Phone);
        UserDefaults::standard().setValue(QStringLiteral("isLogin"), true);
        UnreadCount::instance().beginSession(Phone);
        if (stream()->isAuthenticated())
            return true;
        QSignalSpy authenticated(stream(), &XmppStream::authenticated);
        return stream()->connectToServer() && authenticated.wait(10000);
    }

    void observe(const QString &name) {
        NotificationCenter::defaultCenter().addObserver(this, name, [this, name](const QVariant &object) {
            m_posted.append({name, object, unreadCount()});
        });
    }

public:
    static void initMain() {
        if (qEnvironmentVariableIsSet("VENORA_PUSH_CHILD"))
            std::exit(runPushChild());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        AppPaths::setDataFolder(m_home.path());
        QVERIFY(AppPaths::ensureCreated());
        Clock::setScale(0.05);
        VENORA_START_PROSODY(m_server);
        for (const QString &user : {Phone, PushUser, OtherUser})
            QVERIFY2(m_server.registerAccount(user, Password), qPrintable(m_server.errorString()));

        AppConfig config = AppConfig::builtIn();
        config.launchPauseMs = 0;
        config.xmppTls = false;
        config.xmppDomain = m_server.domain();
        config.pushSender = PushUser + "@" + m_server.domain();
        AppConfig::setCurrent(config);
        AppState::reset();
        UserDefaults::resetStandard();
        LocalNotifier::setInstance(&m_notifier);

        m_delegate = std::make_unique<AppDelegate>();
        AppDelegate::LaunchOptions options;
        options.redirectConsole = false;
        options.installCrashHandler = false;
        QVERIFY(m_delegate->didFinishLaunching(options));
        QVERIFY(m_delegate->xmppManager());
        QCOMPARE(m_delegate->xmppReconnect()->stream(), stream());
        QVERIFY(m_delegate->xmppReconnect()->autoReconnect());
        QVERIFY(stream()->enableBackgroundingOnSocket());
        QCOMPARE(stream()->state(), XmppStream::State::Disconnected);

        UserDefaults::standard().setValue(QStringLiteral("username"), Phone);
        UnreadCount::instance().beginSession(Phone);
        observe(QStringLiteral("ReceiveMsg"));
        observe(QStringLiteral("ReloadMsg"));

        m_secondLogin = signedInPeer(Phone, QStringLiteral("watch"));
        QVERIFY(m_secondLogin);
        m_pushSender = signedInPeer(PushUser, QStringLiteral("backend"));
        QVERIFY(m_pushSender);
        m_otherSender = signedInPeer(OtherUser, QStringLiteral("backend"));
        QVERIFY(m_otherSender);

        // Signs in the way the login does.
        m_relay = std::make_unique<TcpRelay>(m_server.host(), m_server.port());
        QVERIFY(m_relay->listen());
        XmppStream *shared = stream();
        shared->setHostName(m_server.host());
        shared->setHostPort(m_relay->port());
        QVERIFY(shared->setMyJID(Phone, m_server.domain(), config.xmppResource));
        connect(shared, &XmppStream::connected, this,
                [shared] { shared->authenticateWithPassword(Password); });
        QSignalSpy authenticated(shared, &XmppStream::authenticated);
        QVERIFY(shared->connectToServer());
        QVERIFY(authenticated.wait(10000));
        QTRY_VERIFY(shared->isStreamManagementEnabled());
    }

    void cleanupTestCase() {
        if (stream())
            stream()->disconnect();
        m_delegate.reset();
        LocalNotifier::setInstance(nullptr);
        Clock::setScale(1.0);
    }

    void init() {
        m_posted.clear();
        m_notifier.clear();
    }

    void cleanup() { m_delegate->pushMessageReceiver()->setBeforeWrite({}); }

    // After signing in, the delegate announces the client as online.
    void authenticationSendsTheOnlinePresence() {
        const QString me = stream()->myJID();
        const auto presence = m_secondLogin->waitFor([&](const gloox::Tag &tag) {
            return tag.name() == "presence" && QString::fromStdString(tag.findAttribute("from")) == me;
        });
        QVERIFY(presence);
        QStringList names;
        for (const gloox::Tag *child : presence->children())
            names << QString::fromStdString(child->name());
        QCOMPARE(names, (QStringList{"priority", "show", "status"}));
        QCOMPARE(childText(*presence, "show"), QStringLiteral("chat"));
        QCOMPARE(childText(*presence, "status"), QStringLiteral("在线"));
    }

    void storesCountsNotifiesAndAnnounces() {
        const int before = unreadCount();
        const QString body = QStringLiteral(R"({"sender":"总部","title":"活动通知","content":"两个<br>词",)"
                                            R"("stime":"2024-01-02 10:00:00","type":"2"})");
        const QDateTime sent = Clock::now();
        QVERIFY(deliver(*m_pushSender, body));

        QCOMPARE(unreadCount(), before + 1);
        QCOMPARE(UnreadCount::instance().count(), before + 1);
        const QList<OfMessage> stored = m_database.SearchMsgWithType(2, Phone);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].sender, QStringLiteral("总部"));
        QCOMPARE(stored[0].msgtitle, QStringLiteral("活动通知"));
        QCOMPARE(stored[0].content, QStringLiteral("两个<br>词"));
        QCOMPARE(stored[0].stime, QStringLiteral("2024-01-02 10:00:00"));
        QCOMPARE(stored[0].unread, 0);
        QCOMPARE(stored[0].iscollect, 0);
        QCOMPARE(stored[0].msgid, 0);
        QVERIFY(m_database.SearchMsgWithType(2, OtherUser).isEmpty());

        // Both notifications come after the message is stored, "ReceiveMsg" first with the count as text.
        QCOMPARE(m_posted.size(), 2);
        QCOMPARE(m_posted[0].name, QStringLiteral("ReceiveMsg"));
        QCOMPARE(m_posted[0].object, QVariant(QString::number(before + 1)));
        QCOMPARE(m_posted[0].storedCount, before + 1);
        QCOMPARE(m_posted[1].name, QStringLiteral("ReloadMsg"));
        QVERIFY(m_posted[1].object.isNull());

        // The notification waits a (scaled) second.
        QVERIFY(notificationCalls().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_notifier.fired().size(), 1, 5000);
        QCOMPARE(notificationCalls(), (QStringList{"scheduleNotification", "fired"}));
        const RecordingLocalNotifier::Call fired = m_notifier.fired().first();
        QCOMPARE(fired.body, QStringLiteral("两个\n词"));
        QCOMPARE(fired.badge, before + 1);
        QCOMPARE(fired.alertAction, QStringLiteral("查看你的未读消息"));
        QVERIFY(fired.defaultSound);
        QVERIFY(fired.at >= sent.addMSecs(Clock::scaled(1000)));
    }

    // Values that are not text: numbers become text, null becomes empty; a link leaves the notification.
    void readsValuesThatAreNotText() {
        const QString body =
            QStringLiteral(R"({"sender":null,"title":7,"content":"点击#url#http://x.cn#/url#查看",)"
                           R"("stime":20240103,"type":3})");
        QVERIFY(deliver(*m_pushSender, body));
        const QList<OfMessage> stored = m_database.SearchMsgWithType(3, Phone);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].sender, QString());
        QCOMPARE(stored[0].msgtitle, QStringLiteral("7"));
        QCOMPARE(stored[0].stime, QStringLiteral("20240103"));
        QTRY_COMPARE_WITH_TIMEOUT(m_notifier.fired().size(), 1, 5000);
        QCOMPARE(m_notifier.fired().first().body, QStringLiteral("点击查看"));
    }

    // A flood of pushes is stored whole, counted and announced once per turn of the event loop, and ends in
    // one notification that says how many arrived.
    void burstIsCountedOnceAndNotifiedOnce() {
        Clock::setScale(1.0); // a second of real time: however the server spreads the pushes, one burst
        const auto restoreScale = qScopeGuard([] { Clock::setScale(0.05); });
        const int before = unreadCount();
        QSignalSpy delivered(stream(), &XmppStream::messageReceived);
        for (int i = 0; i < 300; ++i)
            m_pushSender->sendMessage(stream()->myJID(),
                                      QStringLiteral(R"({"sender":"s%1","title":"t%1","content":"c%1",)"
                                                     R"("stime":"2024-01-05 10:%2:00","type":1})")
                                          .arg(i)
                                          .arg(i % 60, 2, 10, QLatin1Char('0')));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 300, 20000);
        QTRY_COMPARE(UnreadCount::instance().count(), before + 300);
        QCOMPARE(unreadCount(), before + 300);
        QTRY_VERIFY(!m_posted.isEmpty() && m_posted.last().name == QStringLiteral("ReloadMsg"));
        const int announcements = int(m_posted.size()) / 2;
        QVERIFY2(announcements < 300, qPrintable(QString::number(announcements)));
        QCOMPARE(m_posted.at(m_posted.size() - 2).object, QVariant(QString::number(before + 300)));
        // Every push kept its own values.
        QSet<QString> stored;
        QSet<QString> sent;
        for (const OfMessage &message : m_database.SearchMsgWithType(1, Phone)) {
            if (message.stime.startsWith(QStringLiteral("2024-01-05")))
                stored << message.sender + "/" + message.msgtitle + "/" + message.content;
        }
        for (int i = 0; i < 300; ++i)
            sent << QStringLiteral("s%1/t%1/c%1").arg(i);
        QCOMPARE(stored, sent);

        QTRY_COMPARE_WITH_TIMEOUT(m_notifier.fired().size(), 1, 10000);
        QTest::qWait(Clock::scaled(1000) + 200);
        QCOMPARE(m_notifier.fired().size(), 1);
        QCOMPARE(m_notifier.fired().first().body, QStringLiteral("收到300条新消息"));
        QCOMPARE(m_notifier.fired().first().badge, before + 300);
        QCOMPARE(m_notifier.fired().first().alertAction, QStringLiteral("查看你的未读消息"));
    }

    // A push far above the bounds is stored cut, with the mark at its end, and announced as usual.
    void oversizedPushIsStoredCutAndMarked() {
        const QString content = QString("#url#url#/url#").repeated(16) + QString("很长\n").repeated(2000);
        QJsonObject object{{"sender", "s"},
                           {"title", QString(300, QChar(u'题'))},
                           {"content", content},
                           {"stime", "2024-01-04"},
                           {"type", 1}};
        const int before = m_database.SearchMsgWithType(1, Phone).size();
        QVERIFY(
            deliver(*m_pushSender, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))));
        const QList<OfMessage> stored = m_database.SearchMsgWithType(1, Phone);
        QCOMPARE(stored.size(), before + 1);
        const auto found = std::find_if(stored.cbegin(), stored.cend(), [](const OfMessage &m) {
            return m.stime == QStringLiteral("2024-01-04");
        });
        QVERIFY(found != stored.cend());
        const OfMessage &message = *found;
        QCOMPARE(message.content.size(), PushBody::MaxContentLength);
        QVERIFY(message.content.endsWith(QChar(0x2026)));
        QCOMPARE(message.msgtitle.size(), PushBody::MaxFieldLength);
        QVERIFY(message.msgtitle.endsWith(QChar(0x2026)));
        QCOMPARE(m_posted.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_notifier.fired().size(), 1, 5000);
        QVERIFY(m_notifier.fired().first().body.startsWith(QStringLiteral("很长\n很长")));
    }

    // Pushes from anyone can reach the stream: what they carry reaches the log bounded and on one line.
    void pushTextInTheLogIsBoundedAndEscaped() {
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
        const QString forged = QString(200 * 1024, QLatin1Char('f')) + "\n2026-12-13 venora: forged";
        deliver(*m_otherSender, "x\nforged line from another sender", false);
        deliver(*m_pushSender, forged, false);
        qInstallMessageHandler(previous);
        QVERIFY(!logged.isEmpty());
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line.left(200)));
            QVERIFY(line.size() < 1024);
            QVERIFY(!line.contains("forged line from another sender"));
        }
    }

    // The server hears that a push is handled only once it is stored.
    void acknowledgesOnlyOnceStored() {
        const auto held = std::make_shared<std::atomic<bool>>(true);
        holdWriter(held);
        const auto release = qScopeGuard([held] { *held = false; });
        QSignalSpy delivered(stream(), &XmppStream::messageReceived);
        m_pushSender->sendMessage(stream()->myJID(), pushBody(QStringLiteral("ack-1")));
        QVERIFY(delivered.wait(5000));
        QTest::qWait(100); // what was sent before reaches the relay
        const qint64 before = m_relay->lastAcknowledged();
        QTest::qWait(400);
        QCOMPARE(m_relay->lastAcknowledged(), before);
        QCOMPARE(storedWithTitle(QStringLiteral("ack-1")), 0);

        *held = false;
        QTRY_VERIFY_WITH_TIMEOUT(m_relay->lastAcknowledged() > before, 5000);
        QCOMPARE(storedWithTitle(QStringLiteral("ack-1")), 1);
    }

    // Pushes whose connection is cut before the writer stores them stay with the server: after the
    // reconnect they come again and are stored once each, none lost.
    void pushesCutOffBeforeStoringComeAgainOnce() {
        signOutOtherSessions();
        const auto held = std::make_shared<std::atomic<bool>>(true);
        holdWriter(held);
        const auto release = qScopeGuard([held] { *held = false; });
        QSignalSpy delivered(stream(), &XmppStream::messageReceived);
        QSignalSpy disconnected(stream(), &XmppStream::disconnected);
        QSignalSpy authenticated(stream(), &XmppStream::authenticated);
        QStringList titles;
        for (int i = 1; i <= 5; ++i) {
            titles << QStringLiteral("cut-%1").arg(i);
            m_pushSender->sendMessage(stream()->myJID(), pushBody(titles.last()));
        }
        QVERIFY(delivered.wait(5000));

        m_relay->cutAll();
        QVERIFY(disconnected.wait(5000));
        *held = false; // the writer goes on with a batch whose session has ended
        QVERIFY(authenticated.wait(10000));
        for (const QString &title : std::as_const(titles))
            QTRY_COMPARE_WITH_TIMEOUT(storedWithTitle(title), 1, 10000);
        QTest::qWait(500);
        for (const QString &title : std::as_const(titles))
            QCOMPARE(storedWithTitle(title), 1);
        QTRY_VERIFY(!m_posted.isEmpty() && m_posted.last().name == QStringLiteral("ReloadMsg"));
    }

    // A batch that cannot be stored (the file held locked by another program past the wait) is not
    // acknowledged: the connection is given up, and the server delivers the push again on the next one.
    void pushThatCannotBeStoredComesAgain() {
        signOutOtherSessions();
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(m_database.getDBfile().toUtf8().constData(), &holder), SQLITE_OK);
        auto letGo = qScopeGuard([&] { sqlite3_close(holder); });
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QSignalSpy disconnected(stream(), &XmppStream::disconnected);
        QSignalSpy authenticated(stream(), &XmppStream::authenticated);
        m_pushSender->sendMessage(stream()->myJID(), pushBody(QStringLiteral("locked-1")));
        QVERIFY(disconnected.wait(15000));
        QCOMPARE(disconnected.first().first().toString(), QStringLiteral("messages-not-handled"));
        letGo.dismiss();
        QCOMPARE(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(holder);

        QVERIFY(authenticated.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(storedWithTitle(QStringLiteral("locked-1")), 1, 10000);
        QTest::qWait(500);
        QCOMPARE(storedWithTitle(QStringLiteral("locked-1")), 1);
    }

    // A batch the writer stores while its session ends (the file held by another program meanwhile) is not
    // acknowledged to the server, which delivers it again on the next session: it is stored once. A batch
    // that lands after its account logged out is stored under its own account and announced to nobody, also
    // when the same account has logged in again meanwhile; the count it takes after its commit is the
    // account's, so it shows for that account's new session, never for another account.
    void pushStoredWhileItsSessionEndsIsStoredOnce_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("connection cut") << "cut";
        QTest::newRow("logout, another account logs in") << "logout";
        QTest::newRow("logout, the same account logs in again") << "relogin";
        QTest::newRow("acknowledgement never reaches the server") << "ack lost";
    }
    void pushStoredWhileItsSessionEndsIsStoredOnce() {
        QFETCH(QString, ending);
        signOutOtherSessions();
        QVERIFY(logIn());
        FileHolder holder(m_database.getDBfile());
        QSignalSpy delivered(stream(), &XmppStream::messageReceived);
        QSignalSpy disconnected(stream(), &XmppStream::disconnected);
        QStringList titles;
        // A single push for the same account: the server delivers it again in the new session, where it must
        // not count as new.
        const int pushes = ending == "relogin" ? 1 : 5;
        for (int i = 1; i <= pushes; ++i) {
            titles << QStringLiteral("%1-%2").arg(ending).arg(i);
            m_pushSender->sendMessage(stream()->myJID(), pushBody(titles.last()));
        }
        QVERIFY(delivered.wait(5000));
        QTest::qWait(200); // the writer waits for the file

        if (ending == "cut") {
            m_relay->cutAll();
            QVERIFY(disconnected.wait(5000));
        } else if (ending == "logout" || ending == "relogin") {
            SessionLogout::logOut(nullptr, false);
            QCOMPARE(stream()->state(), XmppStream::State::Disconnected);
            QCOMPARE(UnreadCount::instance().count(), 0);
            if (ending == "logout") {
                UserDefaults::standard().setValue(QStringLiteral("username"), NextAccount);
                UnreadCount::instance().beginSession(NextAccount);
            } else {
                QVERIFY(logIn()); // the server delivers the batch again, behind the one held
            }
        } else {
            m_relay->freezeAll();
        }
        const qsizetype postedBefore = m_posted.size();
        holder.release();
        QTRY_VERIFY_WITH_TIMEOUT(storedWithTitle(titles.first()) == 1, 10000);
        if (ending == "logout" || ending == "relogin") {
            const int shown = ending == "logout" ? 0 : unreadCount();
            QTRY_COMPARE(UnreadCount::instance().count(), shown);
            QTest::qWait(Clock::scaled(1000) + 200); // past the notification delay
            QCOMPARE(m_posted.size(), postedBefore);
            QCOMPARE(UnreadCount::instance().count(), shown);
            QVERIFY(m_notifier.fired().isEmpty());
            QVERIFY(logIn());
        } else if (ending == "ack lost") {
            QTest::qWait(300); // the acknowledgement goes into the frozen connection
            m_relay->cutAll();
            QVERIFY(disconnected.wait(5000));
        }

        QTRY_VERIFY_WITH_TIMEOUT(stream()->isAuthenticated(), 10000);
        for (const QString &title : std::as_const(titles))
            QTRY_COMPARE_WITH_TIMEOUT(storedWithTitle(title), 1, 10000);
        QTest::qWait(500);
        for (const QString &title : std::as_const(titles))
            QCOMPARE(storedWithTitle(title), 1);
    }

    // The process is killed while the writer waits for the file, or after the commit but before the server
    // heard of it: the server delivers the pushes again at the next sign-in, and each is stored once.
    void pushOfAKilledProcessIsStoredOnce_data() {
        QTest::addColumn<bool>("committed");
        QTest::newRow("killed while the writer waits for the file") << false;
        QTest::newRow("killed after the commit, before the acknowledgement") << true;
    }
    void pushOfAKilledProcessIsStoredOnce() {
        QFETCH(bool, committed);
        signOutOtherSessions();
        stream()->disconnect(); // the child's session is the account's only one
        TcpRelay relay(m_server.host(), m_server.port());
        QVERIFY(relay.listen());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VENORA_PUSH_CHILD",
                           QStringList{m_home.path(), m_server.host(), QString::number(relay.port()),
                                       m_server.domain(), AppConfig::current().pushSender}
                               .join('|'));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QByteArray said;
        const auto hasSaid = [&](const QByteArray &line) {
            said += child.readAllStandardOutput();
            return said.contains(line);
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasSaid("signed-in"), 10000);

        FileHolder holder(m_database.getDBfile());
        QStringList titles;
        for (int i = 1; i <= 3; ++i) {
            titles << QStringLiteral("killed-%1-%2").arg(committed).arg(i);
            m_pushSender->sendMessage(Phone + "@" + m_server.domain() + "/killed", pushBody(titles.last()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(hasSaid("delivered"), 5000);
        QTest::qWait(200);
        if (committed) {
            relay.freezeAll();
            holder.release();
            QTRY_COMPARE_WITH_TIMEOUT(storedWithTitle(titles.first()), 1, 10000);
            QTest::qWait(300); // the acknowledgement goes into the frozen connection
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        holder.release();
        relay.cutAll();
        if (!committed)
            QCOMPARE(storedWithTitle(titles.first()), 0);
        QTest::qWait(500); // the server ends the session and keeps what was not acknowledged

        QVERIFY(logIn());
        for (const QString &title : std::as_const(titles))
            QTRY_COMPARE_WITH_TIMEOUT(storedWithTitle(title), 1, 10000);
        QTest::qWait(500);
        for (const QString &title : std::as_const(titles))
            QCOMPARE(storedWithTitle(title), 1);
    }

    // Notifications still held for an account that logs out are never shown, also not with those of a push
    // that comes after the next login.
    void logoutDropsHeldNotifications() {
        QVERIFY(logIn());
        QVERIFY(deliver(*m_pushSender, pushBody(QStringLiteral("held-notice"), QStringLiteral("held"))));
        SessionLogout::logOut(nullptr, false);
        QTest::qWait(Clock::scaled(1000) + 200);
        QVERIFY(m_notifier.fired().isEmpty());
        QVERIFY(logIn());

        QVERIFY(deliver(*m_pushSender, pushBody(QStringLiteral("later-notice"), QStringLiteral("later"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_notifier.fired().isEmpty() && m_notifier.fired().last().body == QStringLiteral("later"), 5000);
        QCOMPARE(m_notifier.fired().size(), 1);
    }

    // A push's count, taken after its commit, lands after the user has read the category and it was counted
    // again: the newer count stays, and the push is announced with it.
    void pushCountOlderThanARecountIsNotShown() {
        QVERIFY(logIn());
        auto held = std::make_shared<std::atomic<bool>>(true);
        auto writing = std::make_shared<std::atomic<bool>>(false);
        m_delegate->pushMessageReceiver()->setBeforeWrite([held, writing] {
            *writing = true;
            while (*held)
                QThread::msleep(5);
        });
        m_pushSender->sendMessage(stream()->myJID(), pushBody(QStringLiteral("recounted")));
        QTRY_VERIFY_WITH_TIMEOUT(*writing, 5000);
        *held = false;
        // Stored and counted; the count waits in the event queue while the category is read and recounted.
        m_delegate->pushMessageReceiver()->waitForWriter();
        QCOMPARE(storedWithTitle(QStringLiteral("recounted")), 1);
        m_database.UpdateMsgtoIsread(1, Phone);
        QVERIFY(UnreadCount::instance().apply(UnreadCountReader::read(m_database, Phone)));
        const int recounted = unreadCount();
        QCOMPARE(UnreadCount::instance().count(), recounted);

        QTRY_COMPARE(m_posted.size(), 2);
        QCOMPARE(m_posted[0].object, QVariant(QString::number(recounted)));
        QCOMPARE(UnreadCount::instance().count(), recounted);
    }

    // A body without a title and a content is no message: dropped, and said so in the log, bounded.
    void pushWithoutTitleOrContentIsDropped() {
        QVERIFY(logIn());
        const int total = m_database.SearchMsgWithType(1, Phone).size();
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(R"(^xmpp: a push without a title or content was dropped: \{\}$)"));
        QVERIFY(deliver(*m_pushSender, QStringLiteral("{}"), false));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^xmpp: a push without a title or content"));
        QVERIFY(deliver(*m_pushSender, QStringLiteral(R"({"sender":"s","stime":"x","type":1,"title":""})"),
                        false));
        QTest::qWait(Clock::scaled(1000) + 20);
        QCOMPARE(m_database.SearchMsgWithType(1, Phone).size(), total);
        QVERIFY(m_posted.isEmpty());

        // A title alone or a content alone is a message; a NUL inside the content keeps what follows it.
        QVERIFY(deliver(*m_pushSender, QStringLiteral(R"({"title":"only-title","type":1})")));
        QVERIFY(deliver(*m_pushSender, QStringLiteral(R"({"title":"nul","content":"a\u0000b","type":1})")));
        QCOMPARE(storedWithTitle(QStringLiteral("only-title")), 1);
        const QList<OfMessage> stored = m_database.SearchMsgWithType(1, Phone);
        const auto nul = std::find_if(stored.cbegin(), stored.cend(),
                                      [](const OfMessage &m) { return m.msgtitle == QStringLiteral("nul"); });
        QVERIFY(nul != stored.cend());
        QCOMPARE(nul->content, QString("a") + QChar(0) + QString("b"));
    }

    // Pushes the stream delivered but the writer had not yet taken are stored when the receiver goes (the
    // window closes): nothing the server counts as delivered is lost.
    void pushesArrivedAreStoredWhenTheReceiverGoes() {
        XmppStream own;
        own.setHostName(m_server.host());
        own.setHostPort(m_server.port());
        QVERIFY(own.setMyJID(Phone, m_server.domain(), QStringLiteral("closing")));
        connect(&own, &XmppStream::connected, &own, [&own] { own.authenticateWithPassword(Password); });
        QSignalSpy authenticated(&own, &XmppStream::authenticated);
        QVERIFY(own.connectToServer());
        QVERIFY(authenticated.wait(10000));
        auto *receiver = new PushMessageReceiver(nullptr, &own);
        int arrived = 0;
        connect(&own, &XmppStream::messageReceived, receiver, &PushMessageReceiver::didReceiveMessage);
        // The window closes in the same turn of the event loop as the push arrives.
        connect(&own, &XmppStream::messageReceived, &own, [&] {
            ++arrived;
            delete std::exchange(receiver, nullptr);
        });
        m_pushSender->sendMessage(own.myJID(), pushBody(QStringLiteral("closing")));
        QTRY_COMPARE_WITH_TIMEOUT(arrived, 1, 5000);
        QCOMPARE(storedWithTitle(QStringLiteral("closing")), 1);
        own.disconnect();
    }

    void ignoresWhatIsNotAPush_data() {
        QTest::addColumn<bool>("fromPushSender");
        QTest::addColumn<QString>("body");
        const QString object =
            QStringLiteral(R"({"sender":"s","title":"t","content":"c","stime":"x","type":1})");
        QTest::newRow("plain text") << true << QStringLiteral("积分到账");
        QTest::newRow("json list") << true << "[" + object + "]";
        QTest::newRow("json text") << true << QStringLiteral(R"("text")");
        QTest::newRow("broken json") << true << QStringLiteral(R"({"sender":)");
        QTest::newRow("another sender") << false << object;
    }
    void ignoresWhatIsNotAPush() {
        QFETCH(bool, fromPushSender);
        QFETCH(QString, body);
        const int before = unreadCount();
        const int total = m_database.SearchMsgWithType(1, Phone).size();
        QVERIFY(UnreadCount::instance().apply({Phone, 42, UnreadCount::takeSequence()}));
        // A message of another sender is logged by its address alone, never with its text.
        if (!fromPushSender)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^xmpp: a message from " + OtherUser + "@" +
                                                    QRegularExpression::escape(m_server.domain()) +
                                                    "(/[^ ]+)? was dropped: not the push sender$"));

        QVERIFY(deliver(fromPushSender ? *m_pushSender : *m_otherSender, body, false));
        QTest::qWait(Clock::scaled(1000) + 20);
        QCOMPARE(unreadCount(), before);
        QCOMPARE(m_database.SearchMsgWithType(1, Phone).size(), total);
        QCOMPARE(UnreadCount::instance().count(), 42);
        QVERIFY(m_posted.isEmpty());
        QVERIFY(notificationCalls().isEmpty());
    }

    void acceptsOnlyThePushSender_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("pushSender");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same bare jid") << "push@venora.test/r1"
                                       << "push@venora.test" << true;
        QTest::newRow("bare from") << "push@venora.test"
                                   << "push@venora.test" << true;
        QTest::newRow("domain letter case") << "push@VENORA.Test/r"
                                            << "push@venora.test" << true;
        QTest::newRow("user letter case") << "Push@venora.test/r"
                                          << "push@venora.test" << true;
        QTest::newRow("configured upper case") << "push@venora.test/r"
                                               << "PUSH@Venora.Test" << true;
        QTest::newRow("other user") << "other@venora.test/r"
                                    << "push@venora.test" << false;
        QTest::newRow("other domain") << "push@evil.test/r"
                                      << "push@venora.test" << false;
        QTest::newRow("longer domain") << "push@venora.test.evil/r"
                                       << "push@venora.test" << false;
        QTest::newRow("server of a bare jid") << "venora.test"
                                              << "push@venora.test" << false;
        QTest::newRow("domain: any user") << "anyone@venora.test/x"
                                          << "venora.test" << true;
        QTest::newRow("domain: the server") << "venora.test"
                                            << "venora.test" << true;
        QTest::newRow("domain: subdomain") << "x@sub.venora.test"
                                           << "venora.test" << false;
        QTest::newRow("no sender") << ""
                                   << "push@venora.test" << false;
        QTest::newRow("nothing configured") << "push@venora.test"
                                            << "" << false;
        QTest::newRow("invalid sender") << "push@@venora.test"
                                        << "push@venora.test" << false;
    }
    void acceptsOnlyThePushSender() {
        QFETCH(QString, from);
        QFETCH(QString, pushSender);
        QFETCH(bool, accepted);
        QCOMPARE(PushMessageReceiver::isPushSender(from, pushSender), accepted);
    }
};

QTEST_MAIN(TestPushMessageReceiver)
#include "tst_pushmessagereceiver.moc"
