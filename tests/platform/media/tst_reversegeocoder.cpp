/*
 * Checks that the reverse geocoder keeps a reply only while it stays within
 * ReverseGeocoder::MaxReplyBytes, whether it arrives plain or gzip-encoded and judged by its
 * inflated size, and only if it arrives before the request deadline. HostileHttpServer plays the
 * server in each case. The geocoder's reGeocodeSearchDone signal, caught by a QSignalSpy, is the
 * only sign of success, so every failing case is shown by that signal staying silent.
 */
#include "platform/media/ReverseGeocoder.h"
#include "tests/support/backend/HostileHttpServer.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QSignalSpy>
#include <QTest>

// The geocoder's reader against a server that sends what it likes: a reply up to the cap, plain or
// compressed, gives its address; anything past the cap or the deadline is given up and gives none.
class TestReverseGeocoder : public QObject {
    Q_OBJECT
private slots:
    // Config and clock scale are reset before every row because the drip row changes both, and
    // later rows must not inherit them.
    void init() {
        AppConfig::setCurrent(AppConfig::builtIn());
        Clock::setScale(1.0);
    }

    void repliesAtTheLimits_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("over"); // bytes past the cap
        QTest::addColumn<bool>("found");
        QTest::newRow("exactly the cap") << "plain" << 0 << true;
        QTest::newRow("one byte over the cap") << "plain" << 1 << false;
        QTest::newRow("gzip, exactly the cap inflated") << "gzip" << 0 << true;
        QTest::newRow("gzip, one byte over the cap inflated") << "gzip" << 1 << false;
        QTest::newRow("endless gzip") << "endless gzip" << 0 << false;
        QTest::newRow("a byte every 20 ms, past the deadline") << "drip" << 0 << false;
    }
    void repliesAtTheLimits() {
        QFETCH(QString, kind);
        QFETCH(int, over);
        QFETCH(bool, found);
        const QByteArray json =
            R"({"display_name":"上海市黄浦区南京东路 100 号","address":{"road":"南京东路"}})";
        // json.size() counts bytes, not characters, so the padding brings the body to exactly
        // MaxReplyBytes + over bytes. With over = 1 the body is one byte past the cap. The
        // trailing spaces keep it valid JSON, so only its size decides the outcome.
        const QByteArray body = json + QByteArray(ReverseGeocoder::MaxReplyBytes + over - json.size(), ' ');
        HostileHttpServer server(
            kind == "plain" ? HostileHttpServer::complete("Content-Type: application/json\r\n", body)
            : kind == "gzip"
                ? HostileHttpServer::complete("Content-Encoding: gzip\r\n", HostileHttpServer::gzip(body))
            : kind == "drip" ? HostileHttpServer::dripping(20)
                             : HostileHttpServer::endlessGzip());
        QVERIFY(server.listen());
        // The short deadline is put in place before the geocoder is built and the request is made.
        // This makes a reply dripping one byte every 20 ms run past it.
        if (kind == "drip") {
            AppConfig config = AppConfig::builtIn();
            config.requestDeadlineSeconds = 1;
            AppConfig::setCurrent(config);
            Clock::setScale(0.5);
        }
        ReverseGeocoder geocoder;
        geocoder.setEndpoint("http://" + server.hostWithPort() + "/reverse");
        QSignalSpy done(&geocoder, &ReverseGeocoder::reGeocodeSearchDone);
        geocoder.reverseGeocode(31.235, 121.485);
        if (found) {
            // QTRY waits for the signal instead of assuming a fixed delay.
            QTRY_COMPARE(done.count(), 1);
            const auto result = done.first().first().value<ReverseGeocodeResult>();
            QCOMPARE(result.formattedAddress, QString("上海市黄浦区南京东路 100 号"));
            QCOMPARE(result.street, QString("南京东路"));
        } else if (kind == "plain" || kind == "gzip") {
            // Silence means nothing until the request has reached the server. The 300 ms wait then
            // gives a late emission a chance to show up before the count is checked.
            QTRY_COMPARE(server.requestCount(), 1);
            QTest::qWait(300);
            QCOMPARE(done.count(), 0);
        } else {
            // Given up, not read on: well within the time-out of silence.
            QTRY_COMPARE_WITH_TIMEOUT(server.closedConnections(), 1, 5000);
            QCOMPARE(done.count(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestReverseGeocoder)
#include "tst_reversegeocoder.moc"
