/*
 * Drives WebPageFetcher against a HostileHttpServer whose reply each data row picks: plain, gzip,
 * gzip cut at half, endless gzip, or a slow drip. Each row also names the error string the fetch
 * callback must report. An empty error means the page must come back byte for byte, with status
 * 200 and encoding "utf-8". Any other error means the data must be empty. For the two servers that
 * would keep sending, the fetcher must also close the connection.
 */
#include "platform/web/CustomURLCache.h"
#include "platform/web/WebPageFetcher.h"
#include "tests/support/backend/HostileHttpServer.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QElapsedTimer>
#include <QTest>

// The page fetcher's reader against a server that sends what it likes: a page up to the cache's cap,
// plain or compressed, comes back whole; anything past the cap or the deadline comes back as an error.
class TestWebPageFetcher : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row. The drip row lowers the deadline and halves the clock scale, and
    // without this reset those settings would carry into later rows.
    void init() {
        AppConfig::setCurrent(AppConfig::builtIn());
        Clock::setScale(1.0);
    }

    void pagesAtTheLimits_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("over"); // bytes past the cap
        QTest::addColumn<QString>("error");
        const QString tooLarge =
            QString("the page is larger than %1 bytes").arg(CustomURLCache::MaxPageBytes);
        QTest::newRow("exactly the cap") << "plain" << 0 << QString();
        QTest::newRow("one byte over the cap") << "plain" << 1 << tooLarge;
        QTest::newRow("gzip, exactly the cap inflated") << "gzip" << 0 << QString();
        QTest::newRow("gzip, one byte over the cap inflated") << "gzip" << 1 << tooLarge;
        // The server never ends the stream, so only the cap can stop the read; "over" is unused
        // here.
        QTest::newRow("endless gzip") << "endless gzip" << 0 << tooLarge;
        QTest::newRow("a byte every 20 ms, past the deadline")
            << "drip" << 0 << QString("the page took longer than the deadline");
        const QString cutShort("the page's compressed body was cut short");
        QTest::newRow("gzip cut at half, with an honest length") << "gzip cut" << 0 << cutShort;
        QTest::newRow("gzip cut at half, then closed") << "gzip cut, closed" << 0 << cutShort;
    }
    void pagesAtTheLimits() {
        QFETCH(QString, kind);
        QFETCH(int, over);
        QFETCH(QString, error);
        const QByteArray html = "<html><body>学习园地</body></html>";
        // Pads with spaces so the page is exactly MaxPageBytes + over bytes; with over 1 it is one
        // byte past the cap. html.size() counts UTF-8 bytes, not characters, so the multi-byte
        // text still gives an exact total.
        const QByteArray page = html + QByteArray(CustomURLCache::MaxPageBytes + over - html.size(), ' ');
        const QByteArray head = "Content-Type: text/html; charset=UTF-8\r\n";
        const QByteArray gzipHead = head + "Content-Encoding: gzip\r\n";
        // chopped drops the last size/2 bytes, leaving the first half of the compressed stream, so
        // inflating runs out before the stream's end. "gzip cut" sends it under a Content-Length
        // that matches the half; "gzip cut, closed" ends it by closing the connection.
        const QByteArray halfGzip =
            HostileHttpServer::gzip(page).chopped(HostileHttpServer::gzip(page).size() / 2);
        // Any kind not named in the chain, here only "endless gzip", falls through to
        // endlessGzip().
        HostileHttpServer server(
            kind == "plain"      ? HostileHttpServer::complete(head, page)
            : kind == "gzip"     ? HostileHttpServer::complete(gzipHead, HostileHttpServer::gzip(page))
            : kind == "gzip cut" ? HostileHttpServer::complete(gzipHead, halfGzip)
            : kind == "gzip cut, closed" ? HostileHttpServer::closeDelimited(gzipHead, halfGzip)
            : kind == "drip"             ? HostileHttpServer::dripping(20)
                                         : HostileHttpServer::endlessGzip());
        QVERIFY(server.listen());
        // The drip row cuts the deadline to one second and sets the clock scale to 0.5, while one
        // byte arrives every 20 ms, so the deadline passes before the body ends. init restores
        // both settings for the next row.
        if (kind == "drip") {
            AppConfig config = AppConfig::builtIn();
            config.requestDeadlineSeconds = 1;
            AppConfig::setCurrent(config);
            Clock::setScale(0.5);
        }
        // The fetcher is built with no browser profile.
        WebPageFetcher fetcher(static_cast<QWebEngineProfile *>(nullptr));
        bool done = false;
        PageFetchResult result;
        QElapsedTimer elapsed;
        elapsed.start();
        fetcher.fetch(QUrl("http://" + server.hostWithPort() + "/mt/learn/getListPageForM"),
                      [&](const PageFetchResult &fetched) {
                          done = true;
                          result = fetched;
                      });
        // Five seconds bounds every row, the one-second drip deadline included.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(result.errorString, error);
        if (error.isEmpty()) {
            QCOMPARE(result.statusCode, 200);
            QCOMPARE(result.textEncodingName, QString("utf-8"));
            QVERIFY(result.data == page);
        } else {
            QVERIFY(result.data.isEmpty());
            // For these two kinds the server would go on sending. The server must see exactly one
            // closed connection, which shows the fetcher let go instead of reading on.
            if (kind == "endless gzip" || kind == "drip")
                QTRY_COMPARE(server.closedConnections(), 1); // let go of, not read on
        }
    }
};

QTEST_MAIN(TestWebPageFetcher)
#include "tst_webpagefetcher.moc"
