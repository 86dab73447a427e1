#include "core/AppConfig.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/RelayedStream.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Password = QStringLiteral("123456");
const QString Phone = QStringLiteral("13800000008");
const QString Backend = QStringLiteral("pushsender");

void setPings(int intervalMs, int timeoutMs) {
    AppConfig config = AppConfig::current();
    config.xmppPingIntervalMs = intervalMs;
    config.xmppPingTimeoutMs = timeoutMs;
    AppConfig::setCurrent(config);
}

} // namespace

// The stream's keep-alive against prosody behind a relay that can freeze: the relay then keeps the connection
// open and passes nothing on, as a network that lost it without a word.
class TestXmppKeepAlive : public QObject {
    Q_OBJECT

private:
    Prosody m_server;

    // A stream signed in through the relay, with the reconnect module the application gives it.
    RelayedStream signedIn(const QString &resource) {
        RelayedStream s(m_server, Phone, resource);
        XmppStream *stream = s.stream.get();
        connect(stream, &XmppStream::connected, stream,
                [stream] { stream->authenticateWithPassword(Password); });
        s.reconnect->setReconnectDelays(50, 200);
        if (stream->connectToServer())
            s.authenticated->wait(10000);
        return s;
    }

private slots:
    void initTestCase() {
        AppConfig config = AppConfig::current();
        config.xmppTls = false;
        AppConfig::setCurrent(config);
        VENORA_START_PROSODY(m_server);
        QVERIFY2(m_server.registerAccount(Phone, Password), qPrintable(m_server.errorString()));
        QVERIFY2(m_server.registerAccount(Backend, Password), qPrintable(m_server.errorString()));
    }

    void cleanup() { setPings(60000, 20000); }

    // The connection stays open but nothing comes back: the ping that goes out an interval after the last
    // word from the server goes unanswered, the stream counts the connection as lost once the time-out has
    // passed, and the reconnect module signs in again on a new connection, which takes pushes.
    void frozenPeerIsNoticedAndTheStreamComesBack() {
        constexpr int Interval = 200;
        constexpr int Timeout = 500;
        setPings(Interval, Timeout);
        RelayedStream s = signedIn(QStringLiteral("frozen"));
        QCOMPARE(s.authenticated->count(), 1);
        XmppPeer backend(m_server.host(), m_server.port(), Backend, m_server.domain(),
                         QStringLiteral("pushes"), Password);
        QVERIFY(backend.signIn());
        QSignalSpy messages(s.stream.get(), &XmppStream::messageReceived);
        QTest::qWait(Interval * 3); // answered pings keep it open
        QCOMPARE(s.disconnected->count(), 0);

        // Frozen right after a push: the stream heard the server then, so its next ping is an interval away.
        QElapsedTimer frozenFor;
        qsizetype pingsBefore = -1;
        auto *once = new QObject(s.relay.get());
        connect(s.stream.get(), &XmppStream::messageReceived, once, [&s, &frozenFor, &pingsBefore, once] {
            s.relay->freezeAll();
            frozenFor.start();
            pingsBefore = s.relay->fromClients().count("urn:xmpp:ping");
            delete once;
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no answer to a ping within 500 ms"));
        backend.sendMessage(s.stream->myJID(), QStringLiteral("{\"title\":\"冻结之前\"}"));
        QVERIFY(s.disconnected->wait(10000));
        const qint64 noticedAfter = frozenFor.elapsed();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(s.disconnected->at(0).at(0).toString(), QStringLiteral("ping-timeout"));
        QCOMPARE(s.stream->disconnectCause(), XmppStream::DisconnectCause::ConnectionLost);
        QCOMPARE(s.relay->fromClients().count("urn:xmpp:ping"), pingsBefore + 1);
        // Not before the interval and the time-out have passed (a coarse timer may fire 5 % early, and the
        // stream heard the push a moment before the freeze began; whole milliseconds), and not long after.
        QVERIFY2(noticedAfter >= (Interval + Timeout) * 95 / 100 - 2 &&
                     noticedAfter <= Interval + Timeout + 1500,
                 qPrintable(QStringLiteral("noticed after %1 ms").arg(noticedAfter)));

        QTRY_COMPARE_WITH_TIMEOUT(s.authenticated->count(), 2, 10000);
        QCOMPARE(s.relay->acceptedCount(), 2);
        backend.sendMessage(s.stream->myJID(), QStringLiteral("{\"title\":\"重新连接\"}"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 2, 5000);
        QCOMPARE(messages[1][0].value<XmppMessage>().body, QStringLiteral("{\"title\":\"重新连接\"}"));
        s.stream->disconnect();
    }

    // An idle stream on a sound connection pings every interval and is never dropped, however short the
    // time-out; the answers stay inside the stream.
    void liveIdleConnectionIsNeverDropped() {
        setPings(100, 300);
        RelayedStream s = signedIn(QStringLiteral("idle"));
        QCOMPARE(s.authenticated->count(), 1);
        QSignalSpy iqs(s.stream.get(), &XmppStream::iqReceived);
        QTest::qWait(3000);
        QCOMPARE(s.disconnected->count(), 0);
        QVERIFY(s.stream->isAuthenticated());
        QCOMPARE(s.relay->acceptedCount(), 1);
        const qsizetype pings = s.relay->fromClients().count("urn:xmpp:ping");
        QVERIFY2(pings >= 10, qPrintable(QStringLiteral("%1 pings").arg(pings)));
        QCOMPARE(iqs.count(), 0);
        s.stream->disconnect();
    }
};

QTEST_GUILESS_MAIN(TestXmppKeepAlive)
#include "tst_xmppkeepalive.moc"
