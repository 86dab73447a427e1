/*
 * Tests CustomURLCache through its public calls, using a fake clock, a network switch and a
 * scripted fetcher so each test decides when and how a fetch ends. Most tests cause a miss with
 * dataFromRequest, complete the recorded fetch through its Done callback, and then check both the
 * next lookup and the files under the cache folder. The fetcher appends to m_fetches, and init
 * clears that list and the URLCACHE folder before every test, so no row sees another's entries.
 * Two tests point the real WebPageFetcher at a misbehaving local server, and one plants links
 * where the cache's folder or pages belong.
 */
#include "platform/web/CustomURLCache.h"
#include "platform/web/Util.h"
#include "platform/web/WebPageFetcher.h"
#include "tests/support/backend/HostileHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records the fetches it is asked for; the test completes them.
class ScriptedFetcher : public PageFetcher {
public:
    // One recorded fetch: the address asked for and the callback the cache waits on. Calling done
    // is what delivers the result to the cache.
    struct Pending {
        QUrl url;
        Done done;
    };
    // Points at the test's own list, which must outlive the fetcher. Entries are completed by the
    // test in whatever order it chooses.
    QList<Pending> *pending;
    explicit ScriptedFetcher(QList<Pending> *list)
        : pending(list) {}
    // Never answers by itself, so a fetch stays under way until the test calls done on its entry.
    void fetch(const QUrl &url, Done done) override { pending->append({url, std::move(done)}); }
};

// Builds a reply that has a response, with the given status and body, marked as UTF-8 HTML. Tests
// alter errorString or the status on the result to make it fail.
PageFetchResult page(int status, const QByteArray &body) {
    PageFetchResult result;
    result.hasResponse = true;
    result.statusCode = status;
    result.mimeType = QStringLiteral("text/html");
    result.textEncodingName = QStringLiteral("utf-8");
    result.data = body;
    return result;
}

// Same scheme, host and port as Origin, so this address is one the cache will fetch and store.
const QUrl PageUrl(QStringLiteral("http://127.0.0.1:8080/mt/learn/getListPageForM?page=1"));
const QUrl Origin(QStringLiteral("http://127.0.0.1:8080"));
// A fixed starting instant in UTC, so stored times and ages are exact numbers. The info file is
// expected to hold this instant as "1800000000.000000".
const QDateTime Start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

} // namespace

class TestCustomURLCache : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The fake current time, read by every cache that makeCache builds. Moving it forward ages the
    // stored entries without waiting.
    QDateTime m_now;
    // Read through setNetworkAvailable. Setting it false makes a miss start no fetch.
    bool m_network = true;
    QList<ScriptedFetcher::Pending> m_fetches;

    // Memory capacity is 20 MiB and disk capacity 200 MiB, far above any page here, so trimming
    // plays no part unless a test builds its own cache. The lambdas capture this, so the cache
    // must not outlive the test object.
    std::unique_ptr<CustomURLCache> makeCache(int cacheTime = 300) {
        auto cache =
            std::make_unique<CustomURLCache>(20 * 1024 * 1024, 200 * 1024 * 1024, m_dir.path(), cacheTime);
        cache->setClock([this] { return m_now; });
        cache->setNetworkAvailable([this] { return m_network; });
        cache->setFetcher(std::make_unique<ScriptedFetcher>(&m_fetches));
        cache->setOrigin(Origin);
        return cache;
    }

    // Writes a page's two files as the cache would have, with the given "time" text.
    void writeEntry(const CustomURLCache &cache, const QByteArray &body, const QString &time) {
        // Both file names come from the absolute address string, as the cache derives them, so the
        // cache finds these files on the next lookup of PageUrl.
        const QString absolute = PageUrl.toString();
        QFile data(cache.cacheFilePath(CustomURLCache::cacheRequestFileName(absolute)));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write(body);
        QFile info(cache.cacheFilePath(CustomURLCache::cacheRequestOtherInfoFileName(absolute)));
        QVERIFY(info.open(QIODevice::WriteOnly));
        // A minimal info plist with only MIMEType and time. The time text is written verbatim so
        // tests can plant malformed values.
        info.write("<plist><dict><key>MIMEType</key><string>text/html</string><key>time</key><string>" +
                   time.toUtf8() + "</string></dict></plist>");
    }

    // A miss that fetches and stores the page at the current time.
    void cachePage(CustomURLCache &cache, const QByteArray &body = "<html>list</html>") {
        // The first lookup must miss and start exactly one fetch. Completing it with status 200
        // stores the page stamped with m_now.
        QVERIFY(!cache.dataFromRequest(PageUrl));
        QCOMPARE(m_fetches.size(), 1);
        m_fetches.takeFirst().done(page(200, body));
    }

private slots:
    // Runs before every test function and every data row. The temporary directory is shared across
    // tests, so only its cache folder is removed, and the clock, network flag and pending fetches
    // are reset.
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path() + "/URLCACHE").removeRecursively();
        m_now = Start;
        m_network = true;
        m_fetches.clear();
    }

    void md5Hash_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hash");
        // Expected values are lowercase hex digests. The NUL row passes a three-character string
        // with an embedded NUL, and the last row checks that non-ASCII text is hashed
        // consistently.
        QTest::newRow("empty") << QString() << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("abc") << "abc"
                             << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("stops at NUL") << QString::fromLatin1("a\0b", 3) << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("utf-8") << QStringLiteral("学习") << "4ef520d6cd20ba4a727af08e17e4939e";
    }
    void md5Hash() {
        QFETCH(QString, text);
        QFETCH(QString, hash);
        QCOMPARE(Util::md5Hash(text), hash);
    }

    void freshnessByAge_data() {
        QTest::addColumn<int>("cacheTime");
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("hit");
        // A hit needs an age of at most cacheTime: 300 seconds still hits and 301 misses. A
        // cacheTime of 0 never expires, even after 100000 seconds.
        QTest::newRow("just cached") << 300 << 0 << true;
        QTest::newRow("299 s") << 300 << 299 << true;
        QTest::newRow("300 s") << 300 << 300 << true;
        QTest::newRow("301 s") << 300 << 301 << false;
        QTest::newRow("never expires") << 0 << 100000 << true;
    }
    void freshnessByAge() {
        QFETCH(int, cacheTime);
        QFETCH(int, age);
        QFETCH(bool, hit);
        auto cache = makeCache(cacheTime);
        cachePage(*cache);
        const QString dataPath =
            cache->cacheFilePath(CustomURLCache::cacheRequestFileName(PageUrl.toString()));
        QVERIFY(QFile::exists(dataPath));

        // Only the clock moves. The stored time stays at Start, so the age is exactly the row's
        // value.
        m_now = Start.addSecs(age);
        const std::optional<CachedResponse> answer = cache->dataFromRequest(PageUrl);
        QCOMPARE(bool(answer), hit);
        if (hit) {
            QCOMPARE(answer->data, QByteArray("<html>list</html>"));
            QCOMPARE(answer->mimeType, QStringLiteral("text/html"));
            QCOMPARE(answer->textEncodingName, QStringLiteral("utf-8"));
            // 17 is the byte length of "<html>list</html>": 6 + 4 + 7.
            QCOMPARE(answer->expectedContentLength, 17);
            QVERIFY(m_fetches.isEmpty()); // a hit asks nothing of the network
        } else {
            // Both files went and the page is fetched again.
            QVERIFY(!QFile::exists(dataPath));
            QVERIFY(!QFile::exists(
                cache->cacheFilePath(CustomURLCache::cacheRequestOtherInfoFileName(PageUrl.toString()))));
            QCOMPARE(m_fetches.size(), 1);
            QCOMPARE(m_fetches.first().url, PageUrl);
        }
    }

    void noNetworkStartsNoFetch() {
        auto cache = makeCache();
        m_network = false;
        // With the network off, a miss returns nothing and leaves no mark, so a later lookup with
        // the network back can fetch.
        QVERIFY(!cache->dataFromRequest(PageUrl));
        QVERIFY(m_fetches.isEmpty());
        QVERIFY(!cache->isFetching(PageUrl));
    }

    void oneFetchPerAddress() {
        auto cache = makeCache();
        QVERIFY(!cache->dataFromRequest(PageUrl));
        // The second miss finds the address already marked as fetching and starts no new request.
        QVERIFY(!cache->dataFromRequest(PageUrl));
        QCOMPARE(m_fetches.size(), 1);
        QVERIFY(cache->isFetching(PageUrl));

        // Another address is fetched on its own.
        QVERIFY(!cache->dataFromRequest(QUrl(QStringLiteral("http://127.0.0.1:8080/other"))));
        QCOMPARE(m_fetches.size(), 2);
    }

    void fetchWithoutResponseKeepsTheMark() {
        auto cache = makeCache();
        QVERIFY(!cache->dataFromRequest(PageUrl));
        // A default result has no response. The mark is not cleared, so further misses of that
        // address start no more fetches.
        m_fetches.takeFirst().done(PageFetchResult{});
        QVERIFY(cache->isFetching(PageUrl));
        QVERIFY(!cache->dataFromRequest(PageUrl));
        QVERIFY(m_fetches.isEmpty());
    }

    void onlySuccessfulRepliesAreKept_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("302") << 302 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }
    void onlySuccessfulRepliesAreKept() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        auto cache = makeCache();
        QVERIFY(!cache->dataFromRequest(PageUrl));
        m_fetches.takeFirst().done(page(status, "body"));
        // Any answered fetch clears the mark, whether or not its body was stored.
        QVERIFY(!cache->isFetching(PageUrl)); // answered: the mark goes either way
        QCOMPARE(bool(cache->dataFromRequest(PageUrl)), kept);
    }

    void onlyTheOriginsPagesAreCached_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("cached");
        const QString page = PageUrl.toString();
        QTest::newRow("the back end's page") << Origin.toString() << page << true;
        // The origin names port 80 explicitly and the address leaves the port out. The row expects
        // them to match, so the scheme's default port counts as equal.
        QTest::newRow("origin with the default port") << "http://127.0.0.1:80"
                                                      << "http://127.0.0.1/mt/a.jsp" << true;
        QTest::newRow("another host") << Origin.toString() << "http://evil.example:8080/mt/a" << false;
        QTest::newRow("another port") << Origin.toString() << "http://127.0.0.1:8081/mt/a" << false;
        QTest::newRow("another scheme") << Origin.toString() << "https://127.0.0.1:8080/mt/a" << false;
        // An empty origin matches nothing, so no address is fetched.
        QTest::newRow("no origin set") << QString() << page << false;
    }
    void onlyTheOriginsPagesAreCached() {
        QFETCH(QString, origin);
        QFETCH(QString, address);
        QFETCH(bool, cached);
        auto cache = makeCache();
        cache->setOrigin(QUrl(origin));
        QVERIFY(!cache->dataFromRequest(QUrl(address)));
        // An address outside the origin is not even fetched, so the early return skips checking
        // for a stored copy.
        QCOMPARE(m_fetches.size(), cached ? 1 : 0);
        if (!cached)
            return;
        m_fetches.takeFirst().done(page(200, "<html>mall</html>"));
        const std::optional<CachedResponse> answer = cache->dataFromRequest(QUrl(address));
        QVERIFY(answer);
        QCOMPARE(answer->data, QByteArray("<html>mall</html>"));
    }

    // What a fetch brings back is kept only when it is the whole page, within the caps.
    void fetchesThatAreNotThePageAreNotKept_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("kept");
        QTest::newRow("complete page") << 200 << QByteArray("<html>whole</html>") << QString() << true;
        // A status of 200 with a non-empty errorString counts as a failed transfer, and the part
        // received is dropped.
        QTest::newRow("200 cut short") << 200 << QByteArray("<html>wh") << "Connection closed" << false;
        QTest::newRow("page cap exactly")
            << 200 << QByteArray(CustomURLCache::MaxPageBytes, 'p') << QString() << true;
        QTest::newRow("past the page cap")
            << 200 << QByteArray(CustomURLCache::MaxPageBytes + 1, 'p') << QString() << false;
    }
    void fetchesThatAreNotThePageAreNotKept() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, kept);
        auto cache = makeCache();
        QVERIFY(!cache->dataFromRequest(PageUrl));
        PageFetchResult result = page(status, body);
        result.errorString = error;
        m_fetches.takeFirst().done(result);
        const std::optional<CachedResponse> answer = cache->dataFromRequest(PageUrl);
        QCOMPARE(bool(answer), kept);
        if (kept)
            QCOMPARE(answer->data.size(), body.size());
    }

    // A clear empties what the cache holds and what it was about to hold: a fetch begun before it is not
    // kept, one begun after it is, whichever ends first.
    void aFetchBegunBeforeAClearIsNotKept() {
        auto cache = makeCache();
        const QUrl other(Origin.toString() + "/mt/learn/queryObjectForM.json?id=3");
        QVERIFY(!cache->dataFromRequest(PageUrl));
        // The clear comes after PageUrl's fetch has started but before the fetch for other has.
        cache->removeAllCachedResponses();
        QVERIFY(!cache->dataFromRequest(other));
        QCOMPARE(m_fetches.size(), 2);
        // The later fetch ends first and the earlier one second, so the result cannot depend on
        // which one completes first.
        m_fetches.takeLast().done(page(200, "<html>after</html>"));
        m_fetches.takeFirst().done(page(200, "<html>before</html>"));
        QVERIFY(
            !QFile::exists(cache->cacheFilePath(CustomURLCache::cacheRequestFileName(PageUrl.toString()))));
        const std::optional<CachedResponse> after = cache->dataFromRequest(other);
        QVERIFY(after);
        QCOMPARE(after->data, QByteArray("<html>after</html>"));

        // The address dropped is fetched again at its next miss, and kept then.
        QVERIFY(!cache->isFetching(PageUrl));
        QVERIFY(!cache->dataFromRequest(PageUrl));
        QCOMPARE(m_fetches.size(), 1);
        m_fetches.takeFirst().done(page(200, "<html>again</html>"));
        const std::optional<CachedResponse> again = cache->dataFromRequest(PageUrl);
        QVERIFY(again);
        QCOMPARE(again->data, QByteArray("<html>again</html>"));
    }

    void diskCapacityIsKept() {
        // Only 10000 bytes of disk. Three 4000-byte bodies plus their info files cannot all fit,
        // so storing the third must evict something.
        auto cache = std::make_unique<CustomURLCache>(1024, 10000, m_dir.path(), 300);
        cache->setClock([this] { return m_now; });
        cache->setFetcher(std::make_unique<ScriptedFetcher>(&m_fetches));
        cache->setOrigin(Origin);
        const auto store = [&](const QString &path, qsizetype bytes) {
            // Each call makes one miss and answers it at once with a body of the given size.
            const QUrl url(Origin.toString() + path);
            (void)cache->dataFromRequest(url);
            m_fetches.takeFirst().done(page(200, QByteArray(bytes, 'x')));
            return url;
        };
        const QUrl first = store("/1", 4000);
        // Eviction goes by file modification time. The pause keeps the three pages' times apart,
        // so the first stored is the one removed.
        QTest::qWait(20); // distinct modification times: the oldest goes first
        const QUrl second = store("/2", 4000);
        QTest::qWait(20);
        const QUrl third = store("/3", 4000);
        qint64 used = 0;
        // Sums every file in the folder, info files included, to check the disk cap against what
        // is actually on disk.
        for (const QFileInfo &file : QDir(cache->cacheFolder()).entryInfoList(QDir::Files))
            used += file.size();
        QVERIFY2(used <= 10000, qPrintable(QString::number(used)));
        QVERIFY(!cache->dataFromRequest(first));
        QVERIFY(cache->dataFromRequest(second));
        QVERIFY(cache->dataFromRequest(third));
        // Drops the refetch that the miss on first started, so the next store takes its own fetch
        // from the front.
        m_fetches.clear();
        // A page larger than the whole capacity is never written, and takes nothing away.
        store("/big", 10001);
        QVERIFY(!QFile::exists(
            cache->cacheFilePath(CustomURLCache::cacheRequestFileName(Origin.toString() + "/big"))));
        QVERIFY(cache->dataFromRequest(second));
    }

    void oversizedFileIsDroppedUnread() {
        auto cache = makeCache();
        // The time is fresh, so the entry is dropped because of its size alone. The file is
        // removed without being read, and a new fetch starts.
        writeEntry(*cache, QByteArray(CustomURLCache::MaxPageBytes + 1, 'x'),
                   QString::number(Start.toSecsSinceEpoch()));
        QVERIFY(!cache->dataFromRequest(PageUrl));
        QVERIFY(
            !QFile::exists(cache->cacheFilePath(CustomURLCache::cacheRequestFileName(PageUrl.toString()))));
        QCOMPARE(m_fetches.size(), 1);
    }

    // "time" comes from a file: whatever it holds is read through the clamping reader.
    void storedTimeIsReadClamped_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("fresh");
        // A fractional part, as the cache itself writes, still reads as Start and is fresh.
        QTest::newRow("as written") << QString::number(Start.toSecsSinceEpoch()) + ".250000" << true;
        // Per these rows, an exponent form in either direction and non-numeric text are not read
        // as fresh, while a run of digits too long for any integer is.
        QTest::newRow("exponent") << "1e300" << false;
        QTest::newRow("negative exponent") << "-1e300" << false;
        QTest::newRow("more digits than fit") << "99999999999999999999999" << true;
        QTest::newRow("not a number") << "soon" << false;
    }
    void storedTimeIsReadClamped() {
        QFETCH(QString, time);
        QFETCH(bool, fresh);
        auto cache = makeCache();
        writeEntry(*cache, "<html>kept</html>", time);
        QCOMPARE(bool(cache->dataFromRequest(PageUrl)), fresh);
    }

    // The real fetcher against a server that misbehaves: nothing of it reaches the files.
    void hostileRepliesAreNotKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("announces 5028 bytes, sends 28, closes") << "truncated";
        QTest::newRow("endless body") << "endless";
        QTest::newRow("announces 300 MB, then silence") << "announced";
        QTest::newRow("gzip cut at half, with an honest length") << "gzip cut";
    }
    void hostileRepliesAreNotKept() {
        QFETCH(QString, kind);
        // The loop stops once the text reaches at least 108969 bytes. The numbers i * 7919 %
        // 100003 give varied filler, so the gzip form has a real size to cut in half.
        QByteArray page = "<html>";
        for (int i = 0; page.size() < 108'969; ++i)
            page += QByteArray::number(i * 7919 % 100'003) + ' ';
        const QByteArray packed = HostileHttpServer::gzip(page);
        // Each kind gives a different way for a reply to end short of a whole page: a body shorter
        // than its Content-Length, a chunked body that never ends, an announced length followed by
        // silence, and a complete reply whose gzip body is cut in half.
        HostileHttpServer server(
            kind == "truncated" ? HostileHttpServer::truncated(QByteArray(28, 'h'), 5028, false)
            : kind == "endless" ? HostileHttpServer::endlessChunks()
            : kind == "gzip cut"
                ? HostileHttpServer::complete("Content-Type: text/html\r\nContent-Encoding: gzip\r\n",
                                              packed.left(packed.size() / 2))
                : HostileHttpServer::announced(300'000'000, "<html>", "text/html"));
        QVERIFY(server.listen());
        // Capacities are 1 MiB of memory and 200 MiB of disk, so the announced 300 MB could never
        // fit.
        auto cache = std::make_unique<CustomURLCache>(1 << 20, 200 << 20, m_dir.path(), 300);
        cache->setOrigin(QUrl("http://" + server.hostWithPort()));
        // The real fetcher, created with a null profile, does the network work here. No clock or
        // network switch is set on this cache.
        cache->setFetcher(std::make_unique<WebPageFetcher>(static_cast<QWebEngineProfile *>(nullptr)));
        const QUrl url("http://" + server.hostWithPort() + "/mt/learn/getListPageForM");
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!cache->dataFromRequest(url));
        // Answered (the mark goes) well before the fetch's time-out of silence.
        QTRY_VERIFY_WITH_TIMEOUT(!cache->isFetching(url), 10000);
        QVERIFY(elapsed.elapsed() < 10000);
        QVERIFY(!QFile::exists(cache->cacheFilePath(CustomURLCache::cacheRequestFileName(url.toString()))));
        QVERIFY(!cache->dataFromRequest(url));
    }

    // The real fetcher: the back end's address redirects to a page of another origin, which is not the back
    // end's page and is not kept under its address.
    void aRedirectToAnotherOriginIsNotKept() {
        // The second origin, whose complete page is the target of the redirect.
        HostileHttpServer elsewhere(
            HostileHttpServer::complete("Content-Type: text/html\r\n", "<html>elsewhere</html>"));
        QVERIFY(elsewhere.listen());
        const QByteArray location = "http://" + elsewhere.hostWithPort().toLatin1() + "/page";
        // The back end answers every request with a 302 to the other server and an empty body.
        HostileHttpServer backEnd([location](QTcpSocket *socket, const QByteArray &) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
        });
        QVERIFY(backEnd.listen());
        auto cache = std::make_unique<CustomURLCache>(1 << 20, 200 << 20, m_dir.path(), 300);
        cache->setOrigin(QUrl("http://" + backEnd.hostWithPort()));
        cache->setFetcher(std::make_unique<WebPageFetcher>(static_cast<QWebEngineProfile *>(nullptr)));
        const QUrl url("http://" + backEnd.hostWithPort() + "/mobile/usermanage.jsp?locationtype=3");
        QVERIFY(!cache->dataFromRequest(url));
        // Once the redirect chain is answered the mark clears, but the other origin's page must
        // not be stored under the back end's address.
        QTRY_VERIFY_WITH_TIMEOUT(!cache->isFetching(url), 10000);
        QVERIFY(!QFile::exists(cache->cacheFilePath(CustomURLCache::cacheRequestFileName(url.toString()))));
        QVERIFY(!cache->dataFromRequest(url));
    }

    void postIsNeverAnswered() {
        auto cache = makeCache();
        cachePage(*cache);
        // Only the exact method text "GET" is answered, so the lowercase "get" is refused too.
        // None of these calls starts a fetch.
        QVERIFY(!cache->cachedResponseForRequest("POST", PageUrl));
        QVERIFY(!cache->cachedResponseForRequest("get", PageUrl));
        QVERIFY(cache->cachedResponseForRequest("GET", PageUrl));
        QVERIFY(m_fetches.isEmpty());
    }

    void filesArePrivateAndNamedByAddress() {
        auto cache = makeCache();
        cachePage(*cache);
        const QString folder = m_dir.path() + "/URLCACHE";
        QCOMPARE(cache->cacheFolder(), folder);
        // 0x0077 selects the group and other bits of QFileDevice::Permissions. The folder and both
        // files must grant none of them.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        // Files are named by the hex digest of the absolute address, with "-otherInfo" added for
        // the info file.
        const QString name = Util::md5Hash(PageUrl.toString());
        for (const QString &file : {name, name + "-otherInfo"}) {
            const QFileInfo info(folder + "/" + file);
            QVERIFY2(info.exists(), qPrintable(file));
            QCOMPARE(info.permissions() & 0x0077, QFileDevice::Permissions());
        }
        QFile infoFile(folder + "/" + name + "-otherInfo");
        QVERIFY(infoFile.open(QIODevice::ReadOnly));
        const QByteArray plist = infoFile.readAll();
        QVERIFY(plist.contains("<key>time</key>"));
        // The stored time is Start in seconds with six decimal places.
        QVERIFY(plist.contains("<string>1800000000.000000</string>"));
        QVERIFY(plist.contains("<string>text/html</string>"));
    }

    void missingInfoFileCountsAsStale() {
        auto cache = makeCache();
        cachePage(*cache);
        // With the info file gone, the lookup has no stored time and treats the entry as stale,
        // which starts a refetch.
        QVERIFY(QFile::remove(
            cache->cacheFilePath(CustomURLCache::cacheRequestOtherInfoFileName(PageUrl.toString()))));
        QVERIFY(!cache->dataFromRequest(PageUrl));
        QCOMPARE(m_fetches.size(), 1);
    }

    void removal() {
        auto cache = makeCache();
        bool systemCleared = false;
        // removeAllCachedResponses also calls this hook, which the test uses to record that the
        // call happened.
        cache->setSystemCacheClearer([&] { systemCleared = true; });
        cachePage(*cache);
        cache->removeCachedResponseForRequest(PageUrl);
        QVERIFY(
            !QFile::exists(cache->cacheFilePath(CustomURLCache::cacheRequestFileName(PageUrl.toString()))));

        // The earlier removal left the address unmarked, so this miss starts a fresh fetch, which
        // is completed at once to store "x".
        m_fetches.clear();
        QVERIFY(!cache->dataFromRequest(PageUrl));
        m_fetches.takeFirst().done(page(200, "x"));
        cache->removeAllCachedResponses();
        QVERIFY(systemCleared);
        QVERIFY(!QFileInfo::exists(cache->cacheFolder()));
        // The folder comes back when a file is asked for.
        cache->cacheFilePath(QStringLiteral("x"));
        QVERIFY(QFileInfo(cache->cacheFolder()).isDir());
    }

    // A link where the cache folder, or one of its pages, belongs is never followed: emptying the cache,
    // trimming it, looking a page up and storing one leave what the link points at as it was, and the link
    // is moved aside (a link inside the folder that is emptied goes as a link).
    void linksAreNeverFollowed_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("action");
        // Row names combine where the link goes (the folder or a page) with the action taken while
        // the link is there.
        for (const char *action : {"empty", "trim", "look up"})
            QTest::newRow(qPrintable(QString("folder, %1").arg(action))) << "folder" << action;
        for (const char *action : {"empty", "look up", "store"})
            QTest::newRow(qPrintable(QString("page, %1").arg(action))) << "page" << action;
    }
    void linksAreNeverFollowed() {
        QFETCH(QString, place);
        QFETCH(QString, action);
        // Someone else's folder, with a file named as the page's body and info would be, both fresh.
        QTemporaryDir elsewhere;
        const QString name = Util::md5Hash(PageUrl.toString());
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // Their files are named as PageUrl's body and info would be, and their info has a fresh
        // time, so a lookup that followed a link would find a valid hit.
        write(elsewhere.filePath(name), "their page");
        write(elsewhere.filePath(name + "-otherInfo"), "<plist><dict><key>time</key><string>" +
                                                           QByteArray::number(Start.toSecsSinceEpoch()) +
                                                           "</string></dict></plist>");
        // At 3000 bytes, this plus a 2000-byte stored page exceeds the cache's 5000-byte cap, so
        // trimming through a folder link would delete it.
        write(elsewhere.filePath("their-old-file"), QByteArray(3000, 't'));
        // Snapshots each of their file names with its contents, so any change through a link shows
        // up as a difference.
        const auto theirs = [&elsewhere] {
            QStringList files;
            for (const QFileInfo &file : QDir(elsewhere.path()).entryInfoList(QDir::Files, QDir::Name)) {
                QFile read(file.filePath());
                files << file.fileName() + "=" + (read.open(QIODevice::ReadOnly) ? read.readAll() : "?");
            }
            return files;
        };
        const QStringList before = theirs();

        auto cache = std::make_unique<CustomURLCache>(1024, 5000, m_dir.path(), 300);
        cache->setClock([this] { return m_now; });
        cache->setFetcher(std::make_unique<ScriptedFetcher>(&m_fetches));
        cache->setOrigin(Origin);
        const QString folder = cache->cacheFolder();
        // A row that failed may leave the folder as a link. Removing it as a file keeps
        // removeRecursively from following it into their directory.
        if (QFileInfo(folder).isSymLink()) // left by a row that failed
            QVERIFY(QFile::remove(folder));
        if (action == "trim" || action == "store")
            QVERIFY(!cache->dataFromRequest(PageUrl)); // its fetch is under way when the link comes
        QVERIFY(QDir(folder).removeRecursively());
        const QString link = place == "folder" ? folder : folder + "/" + name;
        if (place == "page") {
            // For a page link the folder is real and holds a fresh info file of its own, so only
            // the body file is a link.
            QVERIFY(QDir().mkpath(folder));
            write(folder + "/" + name + "-otherInfo", "<plist><dict><key>time</key><string>" +
                                                          QByteArray::number(Start.toSecsSinceEpoch()) +
                                                          "</string></dict></plist>");
        }
        QVERIFY(QFile::link(place == "folder" ? elsewhere.path() : elsewhere.filePath(name), link));

        if (action == "empty") {
            cache->removeAllCachedResponses();
        } else if (action == "look up") {
            QVERIFY(!cache->dataFromRequest(PageUrl));
        } else {
            // Completing the fetch stores a 2000-byte page. The stored copy must be in the cache's
            // own folder, not written through the link.
            m_fetches.takeFirst().done(page(200, QByteArray(2000, 'm')));
            QFile stored(folder + "/" + name);
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(stored.readAll(), QByteArray(2000, 'm'));
        }
        QCOMPARE(theirs(), before);
        // The place where the link was must no longer be a link, because the cache has moved it
        // aside.
        QVERIFY(!QFileInfo(link).isSymLink());
        const QFileInfo linkPlace(link);
        const QStringList aside =
            QDir(linkPlace.absolutePath())
                .entryList({linkPlace.fileName() + ".link-*"}, QDir::AllEntries | QDir::System);
        // The link is renamed with a ".link-" suffix, exactly one per row, except that emptying a
        // folder removes a page link inside it as a link.
        QCOMPARE(aside.size(), place == "page" && action == "empty" ? 0 : 1);
        for (const QString &moved : aside)
            QVERIFY(QFile::remove(linkPlace.absolutePath() + "/" + moved));
    }

    void sharedCacheIsReplaced() {
        // Capacities of one byte are enough here, since nothing is stored.
        auto *first = new CustomURLCache(1, 1, m_dir.path(), 300);
        QPointer<CustomURLCache> watch(first);
        CustomURLCache::setShared(first);
        QCOMPARE(CustomURLCache::shared(), first);
        auto *second = new CustomURLCache(1, 1, m_dir.path(), 300);
        // Replacing the shared cache deletes the previous one, which the QPointer shows by going
        // null.
        CustomURLCache::setShared(second);
        QVERIFY(watch.isNull());
        QCOMPARE(CustomURLCache::shared(), second);
        CustomURLCache::setShared(nullptr);
        QVERIFY(!CustomURLCache::shared());
    }
};

// Runs the tests under a console application with no GUI.
QTEST_GUILESS_MAIN(TestCustomURLCache)
#include "tst_customurlcache.moc"
