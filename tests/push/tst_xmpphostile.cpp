/*
 * Drives XmppStream against a scripted, misbehaving HostileXmppServer. For the stanza attacks,
 * that server relays to a local Prosody, and each test checks the reason string the disconnect
 * carries and what reached the server. Each test builds its own server and stream, and sign-in
 * with the password starts only from the stream's connected signal. TLS is chosen per test through
 * AppConfig, and cleanup turns it off after every test function. An XmppReconnect module with
 * short delays shows whether a lost connection is reopened.
 */
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/HostileXmppServer.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

const QString Password = QStringLiteral("260517");
const QString Phone = QStringLiteral("13800000006");
const QString Backend = QStringLiteral("pushsender");

// Resident memory of this process, in bytes.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    // Without a VmRSS line, or when the file cannot be opened, the result is 0, so any growth
    // measured from it reads as zero.
    return 0;
}

// Aims a new stream at the loopback address and the hostile server's port, with a fixed JID; the
// caller connects it.
std::unique_ptr<XmppStream> streamTo(const HostileXmppServer &server) {
    auto stream = std::make_unique<XmppStream>();
    stream->setHostName(QStringLiteral("127.0.0.1"));
    stream->setHostPort(server.port());
    stream->setMyJID(QStringLiteral("13800000009"), QStringLiteral("venora.test"),
                     QStringLiteral("lumio_app"));
    stream->authenticateWithPassword(QStringLiteral("unused")); // refused while disconnected
    return stream;
}

// Copies the whole current configuration and changes only the TLS flag, so the other settings are
// kept.
void setTls(bool tls) {
    AppConfig config = AppConfig::current();
    config.xmppTls = tls;
    AppConfig::setCurrent(config);
}

} // namespace

// The push stream against servers that strip TLS, say nothing, or send stanzas meant to bring the client
// down.
class TestXmppHostile : public QObject {
    Q_OBJECT

private:
    // Started by the first row of the stanza test and shared by later rows, so its accounts are
    // registered only once.
    Prosody m_prosody;

private slots:
    void cleanup() { setTls(false); }

    // A server that offers no STARTTLS and takes only PLAIN never sees the password, TLS asked for or not.
    void strippedTlsGetsNoPassword_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("reason");
        // With TLS required, the missing STARTTLS ends the stream as tls-not-available; without
        // TLS, the stream gives up as authentication-failed and sends no credentials in either
        // case.
        QTest::newRow("tls=true") << true << "tls-not-available";
        QTest::newRow("tls=false") << false << "authentication-failed";
    }
    void strippedTlsGetsNoPassword() {
        QFETCH(bool, tls);
        QFETCH(QString, reason);
        setTls(tls);
        HostileXmppServer server(HostileXmppServer::Behaviour::PlainOnly);
        QVERIFY(server.listen());
        auto stream = streamTo(server);
        // Capturing the unique_ptr by reference is sound because the stream outlives the slot
        // within this test.
        QObject::connect(stream.get(), &XmppStream::connected, stream.get(),
                         [&stream] { stream->authenticateWithPassword(Password); });
        QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        // An expected warning must be registered before it is emitted, hence before
        // connectToServer.
        if (!tls)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not encrypted"));
        QVERIFY(stream->connectToServer());
        QVERIFY(disconnected.wait(10000));
        QCOMPARE(disconnected[0][0].toString(), reason);
        QCOMPARE(authenticated.count(), 0);
        QVERIFY(server.received().contains("<stream:stream"));
        // The received bytes are printed on failure so the offending element can be seen.
        QVERIFY2(!server.received().contains("<auth"), server.received().constData());
        QVERIFY(!server.received().contains(Password.toLatin1().toBase64()));
    }

    // A server that accepts and then stays silent, before the stream opens or in the middle of signing in,
    // counts as a lost connection after the time-out. The reconnect policy then takes over: a stream that
    // never opened waits for the next login (which now connects again), one that opened is reconnected.
    void silentServerCountsAsLostConnection_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<bool>("reconnects");
        // The behaviour goes through the data table as an int and is cast back when the server is
        // built.
        QTest::newRow("silent after the connection") << int(HostileXmppServer::Behaviour::Silent) << false;
        QTest::newRow("silent while signing in") << int(HostileXmppServer::Behaviour::SilentInSignIn) << true;
    }
    void silentServerCountsAsLostConnection() {
        QFETCH(int, behaviour);
        QFETCH(bool, reconnects);
        HostileXmppServer server{HostileXmppServer::Behaviour(behaviour)};
        QVERIFY(server.listen());
        auto stream = streamTo(server);
        // With a 300 ms time-out, the silence ends the stream quickly with the reason
        // connection-timeout.
        stream->setConnectTimeoutMs(300);
        QObject::connect(stream.get(), &XmppStream::connected, stream.get(),
                         [&stream] { stream->authenticateWithPassword(Password); });
        XmppReconnect reconnect;
        reconnect.activate(stream.get());
        reconnect.setAutoReconnect(true);
        // The first wait is 50 ms and later waits are capped at 200 ms, so a reconnect shows up
        // well inside the test's time-outs.
        reconnect.setReconnectDelays(50, 200);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        QSignalSpy accidental(&reconnect, &XmppReconnect::accidentalDisconnect);

        // TLS is off here because cleanup reset it after the previous test, so the unencrypted
        // warning comes as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not encrypted"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no answer from the server"));
        QVERIFY(stream->connectToServer());
        // The connection is asynchronous: the call returns while the state is still Connecting.
        QCOMPARE(stream->state(), XmppStream::State::Connecting);
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(disconnected[0][0].toString(), QStringLiteral("connection-timeout"));
        QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::ConnectionLost);
        QCOMPARE(accidental.count(), reconnects ? 1 : 0);
        // A stream that never opened is not reopened by the module, so the test opens it again by
        // hand, as the next login would.
        if (!reconnects) {
            QCOMPARE(stream->state(), XmppStream::State::Disconnected);
            QVERIFY(stream->connectToServer()); // the next login
        }
        // A second accepted connection comes either from the module or from the manual call above.
        QTRY_VERIFY_WITH_TIMEOUT(server.acceptedCount() >= 2, 10000);
        stream->disconnect();
    }

    // A server that signed the client in and then sends a stanza a million elements deep (gloox copied it
    // recursively and overflowed the stack) or one that never ends (gloox kept all of it): the stream closes
    // before gloox builds it, memory stays put, and the reconnect policy brings the stream back, which then
    // takes pushes again.
    void hostileStanzaClosesTheStreamWhichComesBack_data() {
        QTest::addColumn<int>("attack");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a million levels deep")
            << int(HostileXmppServer::Attack::NestedStanza) << QStringLiteral("stanza-too-deep");
        QTest::newRow("endless") << int(HostileXmppServer::Attack::EndlessStanza)
                                 << QStringLiteral("stanza-too-large");
    }
    void hostileStanzaClosesTheStreamWhichComesBack() {
        QFETCH(int, attack);
        QFETCH(QString, reason);
        // Uses the shared m_prosody; the TLS state for this test is whatever cleanup left after
        // the previous test.
        if (!m_prosody.isRunning()) {
            VENORA_START_PROSODY(m_prosody);
            QVERIFY2(m_prosody.registerAccount(Phone, Password), qPrintable(m_prosody.errorString()));
            QVERIFY2(m_prosody.registerAccount(Backend, Password), qPrintable(m_prosody.errorString()));
        }
        HostileXmppServer server(HostileXmppServer::Behaviour::Relay);
        server.setUpstream(m_prosody.host(), m_prosody.port());
        QVERIFY(server.listen());
        XmppStream stream;
        stream.setHostName(QStringLiteral("127.0.0.1"));
        stream.setHostPort(server.port());
        stream.setMyJID(Phone, m_prosody.domain(), QStringLiteral("lumio_app"));
        QObject::connect(&stream, &XmppStream::connected, &stream,
                         [&stream] { stream.authenticateWithPassword(Password); });
        XmppReconnect reconnect;
        reconnect.activate(&stream);
        reconnect.setAutoReconnect(true);
        reconnect.setReconnectDelays(50, 200);
        QSignalSpy authenticated(&stream, &XmppStream::authenticated);
        QSignalSpy disconnected(&stream, &XmppStream::disconnected);
        QSignalSpy messages(&stream, &XmppStream::messageReceived);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not encrypted"));
        QVERIFY(stream.connectToServer());
        QVERIFY(authenticated.wait(10000));

        // Resident memory is sampled every 5 ms while the attack runs, keeping the highest value;
        // peak starts at before, so the growth is never negative.
        const qint64 before = residentBytes();
        qint64 peak = before;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, &sampler,
                         [&peak] { peak = qMax(peak, residentBytes()); });
        sampler.start(5);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not encrypted"));
        // The reason contains only letters and hyphens, so it can go into the pattern unescaped.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not take: \"" + reason));
        server.attack(HostileXmppServer::Attack(attack));
        QVERIFY(disconnected.wait(10000));
        sampler.stop();
        QCOMPARE(disconnected[0][0].toString(), reason);
        QCOMPARE(stream.disconnectCause(), XmppStream::DisconnectCause::ConnectionLost);
        // Confirms that more than a million bytes of the attack were sent, so the memory bound
        // below is checked against a real load.
        QVERIFY(server.attackBytes() > 1000000);
        // The bound is 64 * 1024 * 1024 = 67108864 bytes; on failure the growth is shown in whole
        // MiB.
        QVERIFY2(peak - before < 64 * 1024 * 1024,
                 qPrintable(QStringLiteral("grew by %1 MiB").arg((peak - before) / (1024 * 1024))));
        QCOMPARE(messages.count(), 0);

        // The second sign-in can only come from the reconnect module, since the test itself does
        // not connect again.
        QTRY_COMPARE_WITH_TIMEOUT(authenticated.count(), 2, 10000);
        // The backend signs in to Prosody directly, not through the relay, and its push with
        // non-ASCII text must arrive byte for byte.
        XmppPeer backend(m_prosody.host(), m_prosody.port(), Backend, m_prosody.domain(),
                         QStringLiteral("pushes"), Password);
        QVERIFY(backend.signIn());
        backend.sendMessage(stream.myJID(), QStringLiteral("{\"title\":\"回来了\"}"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 5000);
        QCOMPARE(messages[0][0].value<XmppMessage>().body, QStringLiteral("{\"title\":\"回来了\"}"));
        stream.disconnect();
    }
};

QTEST_GUILESS_MAIN(TestXmppHostile)
#include "tst_xmpphostile.moc"
