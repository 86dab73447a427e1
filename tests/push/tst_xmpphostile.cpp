#include "core/AppConfig.h"
#include "core/Clock.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/HostileXmppServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Password = QStringLiteral("260517");

std::unique_ptr<XmppStream> streamTo(const HostileXmppServer &server) {
    auto stream = std::make_unique<XmppStream>();
    stream->setHostName(QStringLiteral("127.0.0.1"));
    stream->setHostPort(server.port());
    stream->setMyJID(QStringLiteral("13800000009"), QStringLiteral("venora.test"),
                     QStringLiteral("lumio_app"));
    stream->authenticateWithPassword(QStringLiteral("unused")); // refused while disconnected
    return stream;
}

void setTls(bool tls) {
    AppConfig config = AppConfig::current();
    config.xmppTls = tls;
    AppConfig::setCurrent(config);
}

} // namespace

// The push stream against servers that strip TLS or say nothing.
class TestXmppHostile : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setTls(false); }

    // A server that offers no STARTTLS and takes only PLAIN never sees the password, TLS asked for or not.
    void strippedTlsGetsNoPassword_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("reason");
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
        QObject::connect(stream.get(), &XmppStream::connected, stream.get(),
                         [&stream] { stream->authenticateWithPassword(Password); });
        QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        if (!tls)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not encrypted"));
        QVERIFY(stream->connectToServer());
        QVERIFY(disconnected.wait(10000));
        QCOMPARE(disconnected[0][0].toString(), reason);
        QCOMPARE(authenticated.count(), 0);
        QVERIFY(server.received().contains("<stream:stream"));
        QVERIFY2(!server.received().contains("<auth"), server.received().constData());
        QVERIFY(!server.received().contains(Password.toLatin1().toBase64()));
    }

    // A server that accepts and then stays silent, before the stream opens or in the middle of signing in,
    // counts as a lost connection after the time-out. The reconnect policy then takes over: a stream that
    // never opened waits for the next login (which now connects again), one that opened is reconnected.
    void silentServerCountsAsLostConnection_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("silent after the connection") << int(HostileXmppServer::Behaviour::Silent) << false;
        QTest::newRow("silent while signing in") << int(HostileXmppServer::Behaviour::SilentInSignIn) << true;
    }
    void silentServerCountsAsLostConnection() {
        QFETCH(int, behaviour);
        QFETCH(bool, reconnects);
        HostileXmppServer server{HostileXmppServer::Behaviour(behaviour)};
        QVERIFY(server.listen());
        auto stream = streamTo(server);
        stream->setConnectTimeoutMs(300);
        QObject::connect(stream.get(), &XmppStream::connected, stream.get(),
                         [&stream] { stream->authenticateWithPassword(Password); });
        XmppReconnect reconnect;
        reconnect.activate(stream.get());
        reconnect.setAutoReconnect(true);
        reconnect.setReconnectDelays(50, 200);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        QSignalSpy accidental(&reconnect, &XmppReconnect::accidentalDisconnect);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not encrypted"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no answer from the server"));
        QVERIFY(stream->connectToServer());
        QCOMPARE(stream->state(), XmppStream::State::Connecting);
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(disconnected[0][0].toString(), QStringLiteral("connection-timeout"));
        QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::ConnectionLost);
        QCOMPARE(accidental.count(), reconnects ? 1 : 0);
        if (!reconnects) {
            QCOMPARE(stream->state(), XmppStream::State::Disconnected);
            QVERIFY(stream->connectToServer()); // the next login
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.acceptedCount() >= 2, 10000);
        stream->disconnect();
    }
};

QTEST_GUILESS_MAIN(TestXmppHostile)
#include "tst_xmpphostile.moc"
