/*
 * Checks the demo push companion end to end. One test serves the demo messages' links from a
 * DevServer on a free local port and fetches each one. The others start a Prosody XMPP server,
 * register the phone account and the "push" account, sign the phone in and let DemoPusher deliver
 * to it, then compare what arrives with what was sent. initTestCase turns TLS off in the current
 * configuration once, before any server or client is built from it. A push run reports through a
 * callback: an empty string means success, and any other text is an error.
 */
#include "core/AppConfig.h"
#include "push/MessageMarkup.h"
#include "push/PushBody.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"
#include "tools/devserver/DemoMessages.h"
#include "tools/devserver/DevServer.h"
#include "tools/pushdemo/DemoPusher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <gloox/tag.h>

namespace {
// The phone's XMPP user; the password below is shared by both registered accounts.
const QString Phone = QStringLiteral("13800000001");
const QString Password = QStringLiteral("260517");
} // namespace

// The demo push companion: its messages cover every type, their links lead to pages the development back
// end serves, and it delivers them through a real XMPP server.
class TestPushDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The built-in configuration with TLS off becomes current for every test; DevServer is
        // built from it.
        AppConfig config = AppConfig::builtIn();
        config.xmppTls = false;
        AppConfig::setCurrent(config);
    }

    void linksLeadToServedPages() {
        DevServer server(AppConfig::current());
        // Port 0 lets the system pick a free port; the demo messages are then built with that
        // host, so their links point at this server.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
        const QList<DemoMessage> messages = DemoMessages::all(host, QDateTime::currentDateTime());
        QSet<int> types;
        int links = 0;
        QNetworkAccessManager network;
        for (const DemoMessage &message : messages) {
            types.insert(message.type);
            for (QString address : MessageMarkup::DisposeListData(message.content).urls) {
                // Links may be stored without a scheme; http is added so QUrl reads the host and
                // port.
                if (!address.startsWith("http"))
                    address.prepend("http://");
                // The reply is owned here and deleted at the end of each pass; each fetch must
                // finish within five seconds with status 200 and a page holding a heading.
                std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
                QSignalSpy finished(reply.get(), &QNetworkReply::finished);
                QVERIFY(finished.wait(5000));
                QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
                QVERIFY(reply->readAll().contains("<h1>"));
                ++links;
            }
        }
        // The messages must cover exactly types 1, 2 and 3, and the number of links fetched must
        // equal DemoMessages::noticeCount.
        QCOMPARE(types, (QSet<int>{1, 2, 3}));
        QCOMPARE(links, DemoMessages::noticeCount());
    }

    void pushesEveryMessageThroughTheServer() {
        Prosody server;
        VENORA_START_PROSODY(server);
        for (const QString &user : {Phone, QString("push")})
            QVERIFY2(server.registerAccount(user, Password), qPrintable(server.errorString()));
        // The phone signs in before the push so it is online to receive; received() collects every
        // tag the server hands it.
        XmppPeer phone(server.host(), server.port(), Phone, server.domain(), "lumio_app", Password);
        QVERIFY(phone.signIn());

        DemoPusher pusher({server.host(), server.port(), "push", server.domain(), Password});
        const QList<DemoMessage> messages = DemoMessages::all("127.0.0.1:8686", QDateTime::currentDateTime());
        // Starts as non-empty text, so the wait below passes only once the callback has reported
        // success with an empty string.
        QString error = "not finished";
        pusher.push(Phone, messages, 10, [&error](const QString &result) { error = result; });
        QTRY_COMPARE_WITH_TIMEOUT(error, QString(), 10000);

        QList<PushBody> received;
        const auto isMessage = [](const gloox::Tag &tag) { return tag.name() == "message"; };
        // Waits until as many message tags as messages sent have arrived; other tags in received()
        // are skipped here and in the loop below.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(phone.received().begin(), phone.received().end(),
                                               [&](const auto &tag) { return isMessage(*tag); }) ==
                                     messages.size(),
                                 5000);
        for (const auto &tag : phone.received()) {
            if (!isMessage(*tag))
                continue;
            // Each message must come from the "push" account on the server's domain, with any
            // resource after it.
            QVERIFY(QString::fromStdString(tag->findAttribute("from")).startsWith("push@" + server.domain()));
            const std::optional<PushBody> body =
                PushBody::fromJson(QString::fromStdString(tag->findChild("body")->cdata()));
            QVERIFY(body);
            received.append(*body);
        }
        // Compared by index, so the messages must also arrive in the order they were sent.
        for (int i = 0; i < messages.size(); ++i) {
            QCOMPARE(received[i].type, messages[i].type);
            QCOMPARE(received[i].content, messages[i].content);
            QCOMPARE(received[i].stime, messages[i].stime);
        }
    }

    // Two runs at the same time each sign in on a resource of their own, and each reports success only once
    // the server has taken all of its burst: the phone gets every message of both.
    void burstsOfTwoRunsAreTakenWhole() {
        Prosody server;
        VENORA_START_PROSODY(server);
        for (const QString &user : {Phone, QString("push")})
            QVERIFY2(server.registerAccount(user, Password), qPrintable(server.errorString()));
        XmppPeer phone(server.host(), server.port(), Phone, server.domain(), "lumio_app", Password);
        QVERIFY(phone.signIn());

        // Two full checkpoint intervals plus seven more, so each run ends on a partial interval
        // after two complete ones.
        const int burst = 2 * DemoPusher::CheckpointEvery + 7;
        const DemoMessage demo = DemoMessages::all("127.0.0.1:8686", QDateTime::currentDateTime()).first();
        QList<DemoMessage> first;
        QList<DemoMessage> second;
        // Copies of one demo message, told apart by titles a0, a1 and so on for one run and b0, b1
        // and so on for the other.
        for (int i = 0; i < burst; ++i) {
            DemoMessage message = demo;
            message.title = QStringLiteral("a%1").arg(i);
            first << message;
            message.title = QStringLiteral("b%1").arg(i);
            second << message;
        }
        DemoPusher one({server.host(), server.port(), "push", server.domain(), Password});
        DemoPusher two({server.host(), server.port(), "push", server.domain(), Password});
        QStringList results = {"not finished", "not finished"};
        one.push(Phone, first, 0, [&](const QString &error) { results[0] = error; });
        two.push(Phone, second, 0, [&](const QString &error) { results[1] = error; });
        // Both runs go at once, and each callback must report success within a minute.
        QTRY_COMPARE_WITH_TIMEOUT(results, (QStringList{QString(), QString()}), 60000);
        // Each pusher must have used its own resource and had every one of its messages taken.
        QVERIFY(one.resource() != two.resource());
        QCOMPARE(one.taken(), burst);
        QCOMPARE(two.taken(), burst);

        const auto messagesReceived = [&] {
            return std::count_if(phone.received().begin(), phone.received().end(),
                                 [](const auto &tag) { return tag->name() == "message"; });
        };
        // The phone ends up with both bursts, twice burst message tags.
        QTRY_COMPARE_WITH_TIMEOUT(messagesReceived(), 2 * burst, 30000);
    }

    void wrongPasswordIsReported() {
        Prosody server;
        VENORA_START_PROSODY(server);
        QVERIFY(server.registerAccount("push", Password));
        // The account is registered with the real password, but the pusher signs in with "wrong",
        // so the run must end with non-empty error text.
        DemoPusher pusher({server.host(), server.port(), "push", server.domain(), "wrong"});
        QString error;
        bool done = false;
        pusher.push(Phone, DemoMessages::all("127.0.0.1:8686", QDateTime::currentDateTime()), 10,
                    [&](const QString &result) {
                        error = result;
                        done = true;
                    });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestPushDemo)
#include "tst_pushdemo.moc"
