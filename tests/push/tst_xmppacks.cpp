#include "core/AppConfig.h"
#include "core/Clock.h"
#include "push/AckCounter.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/TcpRelay.h"
#include "tests/support/xmpp/XmppPeer.h"

#include <QSignalSpy>
#include <QTest>

#include <gloox/tag.h>

namespace {

const QString Password = QStringLiteral("123456");
const QString Phone = QStringLiteral("13800000003");
const QString Backend = QStringLiteral("pushsender");

} // namespace

// Stream management against a real prosody: a message stays the server's until its receiver acknowledges
// it, and a session that ends first gets it again on the next one.
class TestXmppAcks : public QObject {
    Q_OBJECT

private:
    Prosody m_server;
    std::unique_ptr<XmppPeer> m_backend;

    // A signed-in stream behind its own relay that has announced itself (so the server hands it what it
    // kept) and whose receiver defers every message it gets, keeping the acknowledgements in `acks`.
    struct PhoneSession {
        std::unique_ptr<TcpRelay> relay;
        std::unique_ptr<XmppStream> stream;
        QList<XmppMessage> messages;
        QList<DeferredAck> acks;
    };

    std::unique_ptr<PhoneSession> signedInPhone(bool deferring, Prosody &server) {
        auto phone = std::make_unique<PhoneSession>();
        phone->relay = std::make_unique<TcpRelay>(server.host(), server.port());
        if (!phone->relay->listen())
            return nullptr;
        phone->stream = std::make_unique<XmppStream>();
        XmppStream *stream = phone->stream.get();
        stream->setHostName(server.host());
        stream->setHostPort(phone->relay->port());
        stream->setMyJID(::Phone, server.domain(), QStringLiteral("phone"));
        connect(stream, &XmppStream::connected, stream,
                [stream] { stream->authenticateWithPassword(Password); });
        PhoneSession *raw = phone.get();
        connect(stream, &XmppStream::messageReceived, stream, [raw, deferring](const XmppMessage &message) {
            raw->messages << message;
            if (deferring)
                raw->acks << raw->stream->deferAcknowledgement();
        });
        QSignalSpy authenticated(stream, &XmppStream::authenticated);
        if (!stream->connectToServer() || !authenticated.wait(10000))
            return nullptr;
        gloox::Tag presence("presence");
        new gloox::Tag(&presence, "priority", "1");
        stream->sendElement(presence);
        return phone;
    }

    // Waits until the server has read everything the stream sent before: what it kept for the account is
    // sent before the answer to this ping.
    static bool roundTrip(XmppStream &stream, const QString &domain) {
        static int serial = 0;
        const std::string id = "sync" + std::to_string(++serial);
        gloox::Tag ping("iq");
        ping.addAttribute("type", "get");
        ping.addAttribute("id", id);
        ping.addAttribute("to", domain.toStdString());
        new gloox::Tag(&ping, "ping", "xmlns", "urn:xmpp:ping");
        bool answered = false;
        QObject context;
        connect(&stream, &XmppStream::iqReceived, &context,
                [&](const XmppIq &iq) { answered = answered || iq.id == QString::fromStdString(id); });
        return stream.sendElement(ping) && QTest::qWaitFor([&] { return answered; }, 5000);
    }

    static QStringList bodies(const QList<XmppMessage> &messages) {
        QStringList result;
        for (const XmppMessage &message : messages)
            result << message.body;
        return result;
    }

private slots:
    void initTestCase() {
        Clock::setScale(0.01);
        AppConfig config = AppConfig::current();
        config.xmppTls = false;
        AppConfig::setCurrent(config);
        VENORA_START_PROSODY(m_server);
        for (const QString &user : {::Phone, Backend})
            QVERIFY2(m_server.registerAccount(user, Password), qPrintable(m_server.errorString()));
        m_backend = std::make_unique<XmppPeer>(m_server.host(), m_server.port(), Backend, m_server.domain(),
                                               QStringLiteral("backend"), Password);
        QVERIFY(m_backend->signIn());
    }

    void cleanupTestCase() {
        m_backend.reset();
        Clock::setScale(1.0);
    }

    // Stanzas count as handled in the order they came: a held one stops the count until it is released.
    void counterStopsBeforeTheFirstHeldStanza_data() {
        QTest::addColumn<int>("received");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<QList<int>>("released");
        QTest::addColumn<int>("handled");
        QTest::newRow("nothing held") << 3 << QList<int>{} << QList<int>{} << 3;
        QTest::newRow("one held") << 3 << QList<int>{2} << QList<int>{} << 1;
        QTest::newRow("later one released") << 5 << QList<int>{2, 4} << QList<int>{4} << 1;
        QTest::newRow("first one released") << 5 << QList<int>{2, 4} << QList<int>{2} << 3;
        QTest::newRow("all released") << 5 << QList<int>{2, 4} << QList<int>{4, 2} << 5;
        QTest::newRow("not arrived: not held") << 2 << QList<int>{3} << QList<int>{} << 2;
        QTest::newRow("never held: no release") << 4 << QList<int>{1} << QList<int>{3} << 0;
    }
    void counterStopsBeforeTheFirstHeldStanza() {
        QFETCH(int, received);
        QFETCH(QList<int>, held);
        QFETCH(QList<int>, released);
        QFETCH(int, handled);
        AckCounter counter;
        for (int i = 0; i < received; ++i)
            counter.received();
        for (const int number : held)
            counter.hold(quint64(number));
        QVERIFY(!counter.hold(quint64(received + 1)));
        for (const int number : released)
            counter.release(quint64(number));
        QCOMPARE(counter.handledCount(), quint64(handled));
        QCOMPARE(counter.h(), quint32(handled));
        QVERIFY(!counter.release(quint64(received + 1)));
    }

    // Three messages come while their receiver defers each; the first ones are acknowledged as they come,
    // then the connection is cut: the next session gets again, in order, what was not acknowledged. Each
    // message is read only once the one before is acknowledged, and the acknowledgement follows at once.
    void whatIsNotAcknowledgedComesAgain_data() {
        QTest::addColumn<int>("acknowledged");
        QTest::addColumn<QStringList>("again");
        QTest::newRow("none") << 0 << QStringList{"p1", "p2", "p3"};
        QTest::newRow("the first") << 1 << QStringList{"p2", "p3"};
        QTest::newRow("all") << 3 << QStringList{};
    }
    void whatIsNotAcknowledgedComesAgain() {
        QFETCH(int, acknowledged);
        QFETCH(QStringList, again);
        auto phone = signedInPhone(true, m_server);
        QVERIFY(phone);
        QVERIFY(roundTrip(*phone->stream, m_server.domain()));
        QVERIFY(phone->stream->isStreamManagementEnabled()); // the server's answer came before the ping's
        const QStringList sent = {"p1", "p2", "p3"};
        const auto send = [&](int index) { m_backend->sendMessage(phone->stream->myJID(), sent.at(index)); };

        send(0);
        for (int i = 0; i < sent.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(phone->messages.size(), i + 1, 5000);
            if (i + 1 < sent.size())
                send(i + 1);
            QTest::qWait(100); // answers sent before the hold reach the relay
            const qint64 held = phone->relay->lastAcknowledged();
            QTest::qWait(200);
            QCOMPARE(phone->messages.size(), i + 1); // the next one waits
            QCOMPARE(phone->relay->lastAcknowledged(), held);
            if (i == acknowledged) {
                for (int rest = i + 2; rest < sent.size(); ++rest)
                    send(rest);
                break;
            }
            phone->stream->acknowledge({phone->acks.at(i)});
            QTRY_VERIFY_WITH_TIMEOUT(phone->relay->lastAcknowledged() > held, 5000);
        }
        QCOMPARE(bodies(phone->messages), sent.mid(0, std::min(acknowledged + 1, 3)));
        for (const DeferredAck &ack : std::as_const(phone->acks))
            QVERIFY(!ack.isNull() && !ack.comesAgain());

        QTest::qWait(300); // the last acknowledgement reaches the server
        phone->relay->cutAll();
        QTRY_VERIFY_WITH_TIMEOUT(phone->stream->state() == XmppStream::State::Disconnected, 5000);
        for (qsizetype i = acknowledged; i < phone->acks.size(); ++i)
            QVERIFY(phone->acks.at(i).comesAgain());
        const QList<DeferredAck> stale = phone->acks;
        QTest::qWait(500); // the server ends the session and keeps what was not acknowledged

        auto next = signedInPhone(false, m_server);
        QVERIFY(next);
        next->stream->acknowledge(stale); // an ended session's acknowledgements change nothing
        QVERIFY(roundTrip(*next->stream, m_server.domain()));
        QCOMPARE(bodies(next->messages), again);

        // What the second session handled does not come a third time.
        next->stream->disconnect();
        auto third = signedInPhone(false, m_server);
        QVERIFY(third);
        QVERIFY(roundTrip(*third->stream, m_server.domain()));
        QCOMPARE(bodies(third->messages), QStringList());
        third->stream->disconnect();
    }

    // The stream announces itself signed in only once the server has turned stream management on, so the
    // first presence, and the messages kept for the account that it brings, come under it.
    void streamManagementIsOnBeforeTheSignInIsAnnounced() {
        const QString bare = ::Phone + "@" + m_server.domain();
        for (const char *body : {"kept1", "kept2"})
            m_backend->sendMessage(bare, QString::fromLatin1(body));
        QTest::qWait(200); // the server keeps them: the phone is offline

        TcpRelay relay(m_server.host(), m_server.port());
        QVERIFY(relay.listen());
        XmppStream stream;
        stream.setHostName(m_server.host());
        stream.setHostPort(relay.port());
        stream.setMyJID(::Phone, m_server.domain(), QStringLiteral("phone"));
        connect(&stream, &XmppStream::connected, &stream, [&] { stream.authenticateWithPassword(Password); });
        bool onAtSignIn = false;
        connect(&stream, &XmppStream::authenticated, &stream, [&] {
            onAtSignIn = stream.isStreamManagementEnabled();
            gloox::Tag presence("presence");
            stream.sendElement(presence);
        });
        QList<DeferredAck> acks;
        QStringList received;
        connect(&stream, &XmppStream::messageReceived, &stream, [&](const XmppMessage &message) {
            received << message.body;
            acks << stream.deferAcknowledgement();
        });
        QSignalSpy authenticated(&stream, &XmppStream::authenticated);
        QVERIFY(stream.connectToServer());
        QVERIFY(authenticated.wait(10000));
        QVERIFY(onAtSignIn);
        // One held message stops the reading: each is acknowledged as it comes.
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);
        stream.acknowledge(acks);
        QTRY_COMPARE_WITH_TIMEOUT(received, (QStringList{"kept1", "kept2"}), 5000);
        stream.acknowledge(acks);
        for (const DeferredAck &ack : std::as_const(acks))
            QVERIFY(!ack.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(relay.lastAcknowledged() >= 2, 5000);
        stream.disconnect();
    }

    // Without stream management on the server, a message counts as delivered once sent: nothing is deferred
    // and the reading never stops.
    void serverWithoutStreamManagementDefersNothing() {
        Prosody plain;
        plain.setStreamManagement(false);
        VENORA_START_PROSODY(plain);
        for (const QString &user : {::Phone, Backend})
            QVERIFY2(plain.registerAccount(user, Password), qPrintable(plain.errorString()));
        XmppPeer backend(plain.host(), plain.port(), Backend, plain.domain(), QStringLiteral("b"), Password);
        QVERIFY(backend.signIn());
        auto phone = signedInPhone(true, plain);
        QVERIFY(phone);
        QVERIFY(roundTrip(*phone->stream, plain.domain()));
        QVERIFY(!phone->stream->isStreamManagementEnabled());
        for (const char *body : {"p1", "p2", "p3"})
            backend.sendMessage(phone->stream->myJID(), QString::fromLatin1(body));
        QTRY_COMPARE_WITH_TIMEOUT(bodies(phone->messages), (QStringList{"p1", "p2", "p3"}), 5000);
        for (const DeferredAck &ack : std::as_const(phone->acks))
            QVERIFY(ack.isNull() && !ack.comesAgain());
        QCOMPARE(phone->relay->lastAcknowledged(), -1);
        phone->stream->disconnect();
    }
};

QTEST_MAIN(TestXmppAcks)
#include "tst_xmppacks.moc"
