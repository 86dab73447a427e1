#include "core/AppConfig.h"
#include "core/Clock.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/HostileXmppServer.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/RelayedStream.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Password = QStringLiteral("123456");
const QString Phone = QStringLiteral("13800000002");

} // namespace

// The reconnect module on a stream that reaches prosody through a relay the test can cut.
class TestXmppReconnect : public QObject {
    Q_OBJECT

private:
    Prosody m_server;

    // A stream behind the relay that signs in the way the login does, with a module watching it.
    RelayedStream makeSetup(const QString &resource, const QString &password = Password) {
        RelayedStream s(m_server, Phone, resource);
        XmppStream *stream = s.stream.get();
        // Only the first sign-in comes from "the login"; later ones must come from the module.
        auto *once = new QObject(stream);
        connect(stream, &XmppStream::connected, once, [stream, password, once] {
            stream->authenticateWithPassword(password);
            delete once;
        });
        return s;
    }

    // Long enough for several attempts at the test's back-off.
    static void waitForAttempts() { QTest::qWait(Clock::scaled(1000) * 8); }

private slots:
    void initTestCase() {
        Clock::setScale(0.01);
        AppConfig config = AppConfig::current();
        config.xmppTls = false;
        AppConfig::setCurrent(config);
        VENORA_START_PROSODY(m_server);
        QVERIFY2(m_server.registerAccount(Phone, Password), qPrintable(m_server.errorString()));
    }

    void cleanupTestCase() { Clock::setScale(1.0); }

    void accidentalDropReopensAndSignsInAgain() {
        RelayedStream s = makeSetup(QStringLiteral("drop"));
        QVERIFY(s.reconnect->activate(s.stream.get())); // a second activation changes nothing
        auto second = std::make_unique<XmppReconnect>();
        second->activate(s.stream.get());
        second->setAutoReconnect(true);
        QSignalSpy accidents(s.reconnect.get(), &XmppReconnect::accidentalDisconnect);
        QVERIFY(s.stream->connectToServer());
        QVERIFY(s.authenticated->wait(10000));

        s.relay->cutAll();
        QTRY_COMPARE_WITH_TIMEOUT(s.authenticated->count(), 2, 10000);
        QCOMPARE(accidents.count(), 1);
        QCOMPARE(s.disconnected->count(), 1);
        // Two modules, one stream: one new connection.
        QCOMPARE(s.relay->acceptedCount(), 2);
        QVERIFY(!s.reconnect->isReconnectScheduled());
        QVERIFY(s.stream->isAuthenticated());
    }

    void retriesWhileTheServerIsUnreachable() {
        RelayedStream s = makeSetup(QStringLiteral("retry"));
        QVERIFY(s.stream->connectToServer());
        QVERIFY(s.authenticated->wait(10000));

        s.relay->close();
        s.relay->cutAll();
        QTRY_VERIFY_WITH_TIMEOUT(s.disconnected->count() >= 3, 10000); // the drop and refused attempts
        QCOMPARE(s.authenticated->count(), 1);
        QVERIFY(s.relay->listen());
        QTRY_COMPARE_WITH_TIMEOUT(s.authenticated->count(), 2, 10000);
    }

    void userDisconnectIsNotReopened() {
        RelayedStream s = makeSetup(QStringLiteral("user"));
        QVERIFY(s.stream->connectToServer());
        QVERIFY(s.authenticated->wait(10000));

        s.stream->disconnect();
        waitForAttempts();
        QCOMPARE(s.relay->acceptedCount(), 1);
        QVERIFY(!s.reconnect->isReconnectScheduled());
        QVERIFY(!s.stream->isConnected());
    }

    void userDisconnectWhileWaitingCancelsTheAttempt() {
        RelayedStream s = makeSetup(QStringLiteral("waiting"));
        s.reconnect->setReconnectDelays(30000, 30000);
        QVERIFY(s.stream->connectToServer());
        QVERIFY(s.authenticated->wait(10000));
        s.relay->cutAll();
        QTRY_VERIFY(s.reconnect->isReconnectScheduled());

        s.stream->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!s.reconnect->isReconnectScheduled(), 5000);
        waitForAttempts();
        QCOMPARE(s.relay->acceptedCount(), 1);
    }

    void conflictIsNotReopened() {
        RelayedStream s = makeSetup(QStringLiteral("lumio_app"));
        QSignalSpy streamErrors(s.stream.get(), &XmppStream::streamError);
        QVERIFY(s.stream->connectToServer());
        QVERIFY(s.authenticated->wait(10000));

        XmppPeer elsewhere(m_server.host(), m_server.port(), Phone, m_server.domain(),
                           QStringLiteral("lumio_app"), Password);
        QVERIFY(elsewhere.signIn());
        QTRY_COMPARE_WITH_TIMEOUT(streamErrors.count(), 1, 5000);
        QCOMPARE(streamErrors[0][0].toString(), QStringLiteral("conflict"));
        waitForAttempts();
        QCOMPARE(s.relay->acceptedCount(), 1);
        QVERIFY(!s.reconnect->isReconnectScheduled());
        QVERIFY(elsewhere.isSignedIn());
    }

    void wrongPasswordFailsOnceWithoutALoop() {
        RelayedStream s = makeSetup(QStringLiteral("wrong"), QStringLiteral("000000"));
        QSignalSpy failures(s.stream.get(), &XmppStream::authenticationFailed);
        QVERIFY(s.stream->connectToServer());
        QVERIFY(failures.wait(10000));
        waitForAttempts();
        QCOMPARE(failures.count(), 1);
        QCOMPARE(s.relay->acceptedCount(), 1);
        QVERIFY(!s.reconnect->isReconnectScheduled());
    }

    void autoReconnectOffOrDeclinedDoesNothing_data() {
        QTest::addColumn<bool>("autoReconnect");
        QTest::addColumn<bool>("shouldAttempt");
        QTest::newRow("auto-reconnect off") << false << true;
        QTest::newRow("observer declines") << true << false;
    }

    void autoReconnectOffOrDeclinedDoesNothing() {
        QFETCH(bool, autoReconnect);
        QFETCH(bool, shouldAttempt);
        RelayedStream s = makeSetup(QStringLiteral("off"));
        s.reconnect->setAutoReconnect(autoReconnect);
        s.reconnect->setShouldAttemptAutoReconnect([shouldAttempt] { return shouldAttempt; });
        QVERIFY(s.stream->connectToServer());
        QVERIFY(s.authenticated->wait(10000));
        s.relay->cutAll();
        QTRY_COMPARE(s.disconnected->count(), 1);
        waitForAttempts();
        QCOMPARE(s.relay->acceptedCount(), 1);
    }

    // A server that signs the client in and throws it out at once: the waits between attempts grow to the
    // largest as for an unreachable server; only a session that lasts starts them from the first again.
    void serverThatThrowsOutAfterSignInIsNotHammered() {
        // Waits long enough against the time a sign-in takes on a loaded machine.
        Clock::setScale(0.05);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(0.01); });
        HostileXmppServer server(HostileXmppServer::Behaviour::Relay);
        server.setUpstream(m_server.host(), m_server.port());
        QVERIFY(server.listen());
        XmppStream stream;
        stream.setHostName(m_server.host());
        stream.setHostPort(server.port());
        QVERIFY(stream.setMyJID(Phone, m_server.domain(), QStringLiteral("thrown")));
        XmppReconnect reconnect;
        reconnect.activate(&stream);
        reconnect.setAutoReconnect(true);
        const int firstMs = 1000;
        const int maxMs = 16000;
        reconnect.setReconnectDelays(firstMs, maxMs);
        reconnect.setStableSessionMs(60000);
        bool throwOut = true;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> lostAt;
        QList<qint64> waits; // from each loss to the next stream open
        connect(&stream, &XmppStream::connected, &stream, [&] {
            if (lostAt.size() > waits.size())
                waits << clock.elapsed() - lostAt.last();
            stream.authenticateWithPassword(Password);
        });
        connect(&stream, &XmppStream::authenticated, &server, [&] {
            if (throwOut)
                server.attack(HostileXmppServer::Attack::StreamError);
        });
        connect(&stream, &XmppStream::disconnected, &stream, [&] { lostAt << clock.elapsed(); });
        QVERIFY(stream.connectToServer());
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 6, 20000);
        for (int i = 0; i < 6; ++i) {
            const int expected = Clock::scaled(std::min(maxMs, firstMs << i));
            QVERIFY2(
                waits[i] >= expected * 8 / 10,
                qPrintable(
                    QStringLiteral("wait %1: %2 ms, expected %3 ms").arg(i).arg(waits[i]).arg(expected)));
        }

        // A session that lasts past the stable time: the next loss waits the first wait again.
        throwOut = false;
        QTRY_VERIFY_WITH_TIMEOUT(stream.isAuthenticated(), 10000);
        QTest::qWait(Clock::scaled(60000) + 200);
        const qsizetype before = waits.size();
        server.attack(HostileXmppServer::Attack::StreamError);
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() > before, 10000);
        QVERIFY2(waits.last() < Clock::scaled(maxMs) / 2, qPrintable(QString::number(waits.last())));
    }

    // A server that signs the client in but never answers its <enable/>: the session never becomes usable
    // and the sign-in times out. Each such loss counts as a failure, so the waits grow as for a server that
    // throws the client out. Two modules watch the stream, as the application's and the login's do: whichever
    // reopens it, neither starts its waits again from the first.
    void serverThatNeverEnablesStreamManagementIsNotHammered() {
        Clock::setScale(0.05);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(0.01); });
        HostileXmppServer server(HostileXmppServer::Behaviour::RelayWithoutStreamManagementAnswer);
        server.setUpstream(m_server.host(), m_server.port());
        QVERIFY(server.listen());
        XmppStream stream;
        stream.setHostName(m_server.host());
        stream.setHostPort(server.port());
        stream.setConnectTimeoutMs(4000); // past a sign-in on a loaded machine: the stall is at <enable/>
        QVERIFY(stream.setMyJID(Phone, m_server.domain(), QStringLiteral("unanswered")));
        XmppReconnect reconnect;
        reconnect.activate(&stream);
        reconnect.setAutoReconnect(true);
        const int firstMs = 1000;
        const int maxMs = 16000;
        reconnect.setReconnectDelays(firstMs, maxMs);
        XmppReconnect second; // the login's
        second.activate(&stream);
        second.setAutoReconnect(true);
        second.setReconnectDelays(firstMs, maxMs);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> lostAt;
        QList<qint64> waits; // from each loss to the next stream open
        QStringList reasons;
        connect(&stream, &XmppStream::connected, &stream, [&] {
            if (lostAt.size() > waits.size())
                waits << clock.elapsed() - lostAt.last();
            stream.authenticateWithPassword(Password);
        });
        connect(&stream, &XmppStream::disconnected, &stream, [&](const QString &reason) {
            lostAt << clock.elapsed();
            reasons << reason;
        });
        QSignalSpy authenticated(&stream, &XmppStream::authenticated);
        QVERIFY(stream.connectToServer());
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 4, 60000);
        QVERIFY(server.received().contains("<enable xmlns='urn:xmpp:sm:3'/>"));
        QCOMPARE(authenticated.count(), 0);
        QCOMPARE(reasons.first(), QStringLiteral("connection-timeout"));
        for (int i = 0; i < 4; ++i) {
            const int expected = Clock::scaled(std::min(maxMs, firstMs << i));
            QVERIFY2(
                waits[i] >= expected * 8 / 10,
                qPrintable(
                    QStringLiteral("wait %1: %2 ms, expected %3 ms").arg(i).arg(waits[i]).arg(expected)));
        }
        stream.disconnect();
    }

    void deactivatedModuleDoesNothing() {
        RelayedStream s = makeSetup(QStringLiteral("inactive"));
        QVERIFY(s.stream->connectToServer());
        QVERIFY(s.authenticated->wait(10000));
        s.reconnect->deactivate();
        QVERIFY(!s.reconnect->isActive());
        s.relay->cutAll();
        QTRY_COMPARE(s.disconnected->count(), 1);
        waitForAttempts();
        QCOMPARE(s.relay->acceptedCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestXmppReconnect)
#include "tst_xmppreconnect.moc"
