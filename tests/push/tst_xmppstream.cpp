/*
 * Tests an XmppStream against a live prosody server started once in initTestCase, with TLS
 * switched off and two accounts registered: the phone user the stream signs in as, and a backend
 * user driven by XmppPeer. makeStream only configures a stream; signedInStream adds the login's
 * order of calls, connect first and give the password on "connected", and returns null if
 * authentication does not come within ten seconds. Tests that need a second party sign in an
 * XmppPeer, send to or from it, and check what the other side received. Invalid-JID and
 * unreachable-server cases go through a TcpRelay so that connection attempts can be counted or
 * refused.
 */
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/TcpRelay.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gloox/tag.h>

namespace {

// The password for both registered accounts; wrongPasswordFailsOnce relies on any other value
// being refused.
const QString Password = QStringLiteral("123456");
const QString Phone = QStringLiteral("13800000001");
const QString Backend = QStringLiteral("pushsender");

// Compares the raw "from" attribute with a full JID, so a stanza from another resource of the same
// account does not match.
bool isFrom(const gloox::Tag &tag, const QString &jid) {
    return QString::fromStdString(tag.findAttribute("from")) == jid;
}

} // namespace

// The stream against a real prosody: sign-in in two steps, what it sends and receives, how it closes.
class TestXmppStream : public QObject {
    Q_OBJECT

private:
    // One server for the whole test case; every test signs in under a different resource so the
    // sessions do not collide.
    Prosody m_server;

    // A port of 0 means the server's own port; unreachableServerReportsDisconnect passes a closed
    // port instead.
    std::unique_ptr<XmppStream> makeStream(const QString &resource, quint16 port = 0) {
        auto stream = std::make_unique<XmppStream>();
        stream->setHostName(m_server.host());
        stream->setHostPort(port ? port : m_server.port());
        stream->setMyJID(Phone, m_server.domain(), resource);
        return stream;
    }

    // Connects and authenticates the way the login does: the password is given on "connected".
    std::unique_ptr<XmppStream> signedInStream(const QString &resource) {
        auto stream = makeStream(resource);
        XmppStream *raw = stream.get();
        // The lambda's context object is the stream itself, so the handler goes away with the
        // stream and runs in its thread.
        connect(raw, &XmppStream::connected, raw, [raw] { raw->authenticateWithPassword(Password); });
        // The spy has to exist before connectToServer, or an authenticated signal that comes
        // quickly would be missed.
        QSignalSpy authenticated(raw, &XmppStream::authenticated);
        if (!stream->connectToServer() || !authenticated.wait(10000))
            return nullptr;
        return stream;
    }

    // Returns null when sign-in fails, so callers only need QVERIFY(peer).
    std::unique_ptr<XmppPeer> signedInPeer(const QString &user, const QString &resource) {
        auto peer = std::make_unique<XmppPeer>(m_server.host(), m_server.port(), user, m_server.domain(),
                                               resource, Password);
        if (!peer->signIn())
            return nullptr;
        return peer;
    }

    // The caller owns the returned tag; each child is created with the presence as parent, so
    // deleting the presence deletes the whole tree.
    static gloox::Tag *onlinePresence() {
        auto *presence = new gloox::Tag("presence");
        new gloox::Tag(presence, "priority", "1");
        new gloox::Tag(presence, "show", "chat");
        new gloox::Tag(presence, "status", "在线");
        return presence;
    }

private slots:
    void initTestCase() {
        // Scales every Clock duration down to 1%, so any timers the stream uses run a hundred
        // times faster in these tests.
        Clock::setScale(0.01);
        AppConfig config = AppConfig::current();
        // Set before the server starts and before any stream is made, so every stream here
        // connects in plain text.
        config.xmppTls = false;
        AppConfig::setCurrent(config);
        VENORA_START_PROSODY(m_server);
        // The backend account is the sender for message and IQ tests; the phone account is the one
        // the stream signs in as.
        QVERIFY2(m_server.registerAccount(Phone, Password), qPrintable(m_server.errorString()));
        QVERIFY2(m_server.registerAccount(Backend, Password), qPrintable(m_server.errorString()));
    }

    void cleanupTestCase() { Clock::setScale(1.0); }

    void connectsThenAuthenticatesOnRequest() {
        auto stream = makeStream(QStringLiteral("steps"));
        QSignalSpy connected(stream.get(), &XmppStream::connected);
        QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
        QVERIFY(stream->connectToServer());
        // connectToServer only starts the connection: it returns true while the state is still
        // Connecting, and "connected" arrives later through the event loop.
        QCOMPARE(stream->state(), XmppStream::State::Connecting);
        QVERIFY(!stream->isConnected());

        QVERIFY(connected.wait(10000));
        QCOMPARE(stream->state(), XmppStream::State::Connected);
        QVERIFY(stream->isConnected());
        // The stream waits for the password.
        QTest::qWait(50);
        QCOMPARE(authenticated.count(), 0);

        // Records which thread the authenticated signal was delivered on, to show it comes back on
        // the test's own thread.
        QThread *signalThread = nullptr;
        connect(stream.get(), &XmppStream::authenticated, this,
                [&signalThread] { signalThread = QThread::currentThread(); });
        QVERIFY(stream->authenticateWithPassword(Password));
        QVERIFY(authenticated.wait(10000));
        QCOMPARE(signalThread, QThread::currentThread());
        QVERIFY(stream->isAuthenticated());
        // The full JID is user@domain/resource, built from what was given to setMyJID.
        QCOMPARE(stream->myJID(), Phone + "@" + m_server.domain() + "/steps");
        QVERIFY(stream->authenticateWithPassword(Password)); // changes nothing
        QCOMPARE(authenticated.count(), 1);
        // A second authenticate call while already signed in neither reconnects nor signs in
        // again.
        QCOMPARE(connected.count(), 1);
    }

    void passwordGivenWhileConnectingIsUsedOnOpen() {
        auto stream = makeStream(QStringLiteral("early"));
        QSignalSpy connected(stream.get(), &XmppStream::connected);
        QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
        // Without a connection attempt under way, a password is refused with false rather than
        // stored.
        QVERIFY(!stream->authenticateWithPassword(Password)); // not connected yet
        QVERIFY(stream->connectToServer());
        // Given after connectToServer but before "connected", the password is kept and used once
        // the stream opens, so no connected handler is needed.
        QVERIFY(stream->authenticateWithPassword(Password));
        QVERIFY(authenticated.wait(10000));
        QCOMPARE(connected.count(), 1);
    }

    // gloox would announce the client with an initial presence; this stream leaves that to its caller.
    // The presence the caller sends reaches the account's other resource with its children in order.
    void sendsOnlyThePresencesItIsGiven() {
        auto other = signedInPeer(Phone, QStringLiteral("other"));
        QVERIFY(other);
        auto stream = signedInStream(QStringLiteral("presence"));
        QVERIFY(stream);
        const QString me = stream->myJID();

        // The marker works as a barrier: once the other resource has it, anything the stream sent
        // before it has already arrived, so the loop below sees any automatic presence.
        gloox::Tag marker("message");
        marker.addAttribute("to", other->fullJid().toStdString());
        marker.addAttribute("type", "chat");
        new gloox::Tag(&marker, "body", "marker");
        QVERIFY(stream->sendElement(marker));
        QVERIFY(other->waitFor([&](const gloox::Tag &t) { return t.name() == "message" && isFrom(t, me); }));
        for (const auto &tag : other->received())
            QVERIFY2(!(tag->name() == "presence" && isFrom(*tag, me)), "an automatic presence was sent");

        // Owns the whole presence tree that onlinePresence builds; sendElement takes it by
        // reference.
        std::unique_ptr<gloox::Tag> presence(onlinePresence());
        QVERIFY(stream->sendElement(*presence));
        const auto received =
            other->waitFor([&](const gloox::Tag &t) { return t.name() == "presence" && isFrom(t, me); });
        QVERIFY(received);
        QStringList names;
        QStringList texts;
        // Children are collected in document order, so the comparison below also checks that their
        // order survives the trip.
        for (const gloox::Tag *child : received->children()) {
            names << QString::fromStdString(child->name());
            texts << QString::fromStdString(child->cdata());
        }
        QCOMPARE(names, QStringList({"priority", "show", "status"}));
        QCOMPARE(texts, QStringList({"1", "chat", "在线"}));
    }

    void messageBodyArrivesIntact_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("chinese") << QStringLiteral("积分到账,请查收");
        // Angle brackets, ampersands and quotes have to be escaped on the wire and unescaped on
        // arrival for the body to compare equal.
        QTest::newRow("markup") << QStringLiteral(
            "第一行<br>第二行 & \"引号\" <br /> #url#http://a.b/?x=1&y=2#/url#");
        QTest::newRow("json") << QStringLiteral(
            R"({"sender":"总部","title":"通知","content":"a<br>b","stime":)"
            R"("2024-01-02 10:00:00","type":"2"})");
    }

    void messageBodyArrivesIntact() {
        QFETCH(QString, body);
        auto stream = signedInStream(QStringLiteral("messages"));
        QVERIFY(stream);
        auto backend = signedInPeer(Backend, QStringLiteral("push"));
        QVERIFY(backend);

        QList<XmppMessage> messages;
        QThread *signalThread = nullptr;
        connect(stream.get(), &XmppStream::messageReceived, this, [&](const XmppMessage &message) {
            messages << message;
            signalThread = QThread::currentThread();
        });
        // Addressed to the stream's full JID, so the message goes to this resource only and not to
        // other sessions of the account.
        backend->sendMessage(stream->myJID(), body);
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
        QCOMPARE(signalThread, QThread::currentThread());
        QCOMPARE(messages[0].body, body);
        QVERIFY(messages[0].hasBody);
        QCOMPARE(messages[0].type, QStringLiteral("chat"));
        QCOMPARE(messages[0].from, backend->fullJid());
        // The message also carries the stanza it was parsed from, alongside the extracted fields.
        QVERIFY(messages[0].stanza);
    }

    // An IQ the client does not know counts as handled: no error goes back. A ping gets its result.
    void iqRequestsAreNotAnsweredWithErrors() {
        auto stream = signedInStream(QStringLiteral("iq"));
        QVERIFY(stream);
        auto backend = signedInPeer(Backend, QStringLiteral("iq"));
        QVERIFY(backend);
        const QString me = stream->myJID();
        QList<XmppIq> iqs;
        connect(stream.get(), &XmppStream::iqReceived, this, [&](const XmppIq &iq) { iqs << iq; });

        // A get with a payload namespace nothing handles; the stream must report it through
        // iqReceived and send no error back.
        gloox::Tag unknown("iq");
        unknown.addAttribute("type", "get");
        unknown.addAttribute("id", "q1");
        unknown.addAttribute("to", me.toStdString());
        new gloox::Tag(&unknown, "query", "xmlns", "urn:example:unknown");
        backend->sendRaw(unknown);
        gloox::Tag ping("iq");
        ping.addAttribute("type", "get");
        ping.addAttribute("id", "p1");
        ping.addAttribute("to", me.toStdString());
        new gloox::Tag(&ping, "ping", "xmlns", "urn:xmpp:ping");
        backend->sendRaw(ping);

        // Both IQs come in the order they were sent, so iqs[0] is q1 and iqs[1] the ping.
        QTRY_COMPARE_WITH_TIMEOUT(iqs.size(), 2, 5000);
        QCOMPARE(iqs[0].type, QStringLiteral("get"));
        QCOMPARE(iqs[0].id, QStringLiteral("q1"));
        QCOMPARE(iqs[0].payloadName, QStringLiteral("query"));
        QCOMPARE(iqs[0].payloadNamespace, QStringLiteral("urn:example:unknown"));

        // Waits for the ping's result from this stream's full JID; because q1 was sent first, any
        // reply to it would already be in received().
        const auto pong = backend->waitFor([&](const gloox::Tag &t) {
            return t.name() == "iq" && t.findAttribute("id") == "p1" && isFrom(t, me);
        });
        QVERIFY(pong);
        QCOMPARE(pong->findAttribute("type"), std::string("result"));
        // Any answer to q1 would have come before the answer to p1.
        for (const auto &tag : backend->received())
            QVERIFY2(!(tag->name() == "iq" && tag->findAttribute("id") == "q1"), "q1 was answered");
    }

    void wrongPasswordFailsOnce() {
        auto stream = makeStream(QStringLiteral("wrong"));
        // The lambda captures the unique_ptr by reference; this works because the stream is only
        // used within this test.
        connect(stream.get(), &XmppStream::connected, stream.get(),
                [&stream] { stream->authenticateWithPassword(QStringLiteral("654321")); });
        QSignalSpy failed(stream.get(), &XmppStream::authenticationFailed);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
        QVERIFY(stream->connectToServer());
        // A refused password ends in a disconnect, so waiting for "disconnected" also covers the
        // failure signal before it.
        QVERIFY(disconnected.wait(10000));
        QCOMPARE(failed.count(), 1);
        // The first argument of authenticationFailed is the condition name the server gave.
        QCOMPARE(failed[0][0].toString(), QStringLiteral("not-authorized"));
        QCOMPARE(authenticated.count(), 0);
        QCOMPARE(stream->state(), XmppStream::State::Disconnected);
        QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::AuthenticationFailure);
    }

    void invalidJidIsRefusedBeforeConnecting_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("part");
        QTest::newRow("empty user") << ""
                                    << "venora.test"
                                    << "app"
                                    << "user";
        QTest::newRow("at sign in user") << "138@00"
                                         << "venora.test"
                                         << "app"
                                         << "user";
        QTest::newRow("space in user") << "138 00"
                                       << "venora.test"
                                       << "app"
                                       << "user";
        QTest::newRow("slash in user") << "138/00"
                                       << "venora.test"
                                       << "app"
                                       << "user";
        QTest::newRow("empty domain") << "13800000001"
                                      << ""
                                      << "app"
                                      << "domain";
        QTest::newRow("space in domain") << "13800000001"
                                         << "venora test"
                                         << "app"
                                         << "domain";
        QTest::newRow("empty resource") << "13800000001"
                                        << "venora.test"
                                        << ""
                                        << "resource";
        // 1024 characters, more than the 1023 bytes XMPP allows a resourcepart.
        QTest::newRow("resource too long") << "13800000001"
                                           << "venora.test" << QString(1024, 'r') << "resource";
    }

    void invalidJidIsRefusedBeforeConnecting() {
        QFETCH(QString, user);
        QFETCH(QString, domain);
        QFETCH(QString, resource);
        QFETCH(QString, part);
        // The stream points at the relay, so any connection it tried to open would show up in
        // acceptedCount.
        TcpRelay relay(m_server.host(), m_server.port());
        QVERIFY(relay.listen());
        XmppStream stream;
        stream.setHostName(m_server.host());
        stream.setHostPort(relay.port());
        // A valid JID is set first, so the test can check that a refused setMyJID clears it
        // instead of leaving the old one in place.
        QVERIFY(stream.setMyJID(Phone, m_server.domain(), QStringLiteral("app")));

        QVERIFY(!stream.setMyJID(user, domain, resource));
        // The error names the part of the JID that was refused, as given in the "part" column.
        QVERIFY2(stream.errorString().contains(part), qPrintable(stream.errorString()));
        QVERIFY(stream.myJID().isEmpty());
        QVERIFY(!stream.connectToServer());
        QVERIFY(!stream.errorString().isEmpty());
        QCOMPARE(stream.state(), XmppStream::State::Disconnected);
        // Gives a connection attempt that might have been started time to reach the relay before
        // the count is checked.
        QTest::qWait(20);
        QCOMPARE(relay.acceptedCount(), 0);
    }

    void validJidIsPrepared() {
        XmppStream stream;
        // User and domain are lower-cased when the JID is prepared; the resource keeps its case
        // and underscore.
        QVERIFY(stream.setMyJID(QStringLiteral("User"), QStringLiteral("Venora.TEST"),
                                QStringLiteral("lumio_app")));
        QCOMPARE(stream.myJID(), QStringLiteral("user@venora.test/lumio_app"));
    }

    void secondLoginWithTheSameJidGivesConflict() {
        auto stream = signedInStream(QStringLiteral("lumio_app"));
        QVERIFY(stream);
        QSignalSpy streamErrors(stream.get(), &XmppStream::streamError);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);

        // Signing in again with the same full JID makes the server close the older session with a
        // conflict stream error.
        auto second = signedInPeer(Phone, QStringLiteral("lumio_app"));
        QVERIFY(second);
        // The stream may already be disconnected by the time signedInPeer returns, so the count is
        // checked before waiting.
        QVERIFY(disconnected.count() > 0 || disconnected.wait(5000));
        QCOMPARE(streamErrors.count(), 1);
        QCOMPARE(streamErrors[0][0].toString(), QStringLiteral("conflict"));
        QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::StreamError);
        QCOMPARE(stream->lastStreamErrorConditions(), QStringList{QStringLiteral("conflict")});
        QVERIFY(!stream->isConnected());
    }

    void userDisconnectCloses() {
        auto stream = signedInStream(QStringLiteral("bye"));
        QVERIFY(stream);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        // disconnect emits "disconnected" before it returns: the count is checked at once, without
        // waiting.
        stream->disconnect();
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(disconnected[0][0].toString(), QStringLiteral("user-disconnect"));
        QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::UserRequest);
        QVERIFY(!stream->isConnected());
        std::unique_ptr<gloox::Tag> presence(onlinePresence());
        // Once closed, the stream refuses to send, returning false.
        QVERIFY(!stream->sendElement(*presence));
        QTest::qWait(20);
        // Closing is reported once: no second "disconnected" follows from the socket shutting
        // down.
        QCOMPARE(disconnected.count(), 1);

        // The same stream opens again on request.
        connect(stream.get(), &XmppStream::connected, stream.get(),
                [&stream] { stream->authenticateWithPassword(Password); });
        QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
        QVERIFY(stream->connectToServer());
        QVERIFY(authenticated.wait(10000));
    }

    void unreachableServerReportsDisconnect() {
        // The relay listens only to get a free port and is closed again, so connecting to that
        // port is refused.
        TcpRelay relay(m_server.host(), m_server.port());
        QVERIFY(relay.listen());
        const quint16 closedPort = relay.port();
        relay.close();
        auto stream = makeStream(QStringLiteral("nowhere"), closedPort);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        QVERIFY(stream->connectToServer());
        QVERIFY(disconnected.wait(5000));
        // A refused TCP connection is reported as "connection-refused" and counts as a lost
        // connection, not a stream error.
        QCOMPARE(disconnected[0][0].toString(), QStringLiteral("connection-refused"));
        QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::ConnectionLost);
    }
};

QTEST_GUILESS_MAIN(TestXmppStream)
#include "tst_xmppstream.moc"
