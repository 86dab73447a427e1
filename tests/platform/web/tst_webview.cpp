/*
 * Loads real browser pages in WebView against a FakeBackend, and against a HostileHttpServer where
 * raw replies are needed. It checks the navigation hook, the persistent profile and its folders,
 * the shared CustomURLCache, clearing of the browser's cache, and redirects of signed POSTs.
 * initTestCase points the data folder at a temporary directory and puts symbolic links, leading
 * into a second temporary directory, where the browser's storage and cache folders belong.
 * cleanupTestCase then checks that those links were moved aside and their targets left untouched.
 * init builds a fresh view per test, whose hook records every navigation and refuses any path in
 * m_refusedPaths. cleanup deletes that view and any shared cache a test installed.
 */
#include "platform/web/BrowserCacheClearer.h"
#include "platform/web/CustomURLCache.h"
#include "platform/web/WebPageFetcher.h"
#include "platform/web/WebProfile.h"
#include "platform/web/WebView.h"

#include "core/AppPaths.h"
#include "tests/support/backend/FakeBackend.h"
#include "tests/support/backend/HostileHttpServer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

// Wraps a fragment in a minimal HTML page, served with status 200 as UTF-8 HTML.
BackendReply html(const QByteArray &body) {
    return BackendReply::raw(200, "<html><body>" + body + "</body></html>", "text/html; charset=utf-8");
}

// One call to the navigation hook: its target, the kind of navigation, and whether it was in the
// main frame.
struct Navigation {
    QUrl url;
    QWebEnginePage::NavigationType type;
    bool mainFrame;
};

} // namespace

// A real browser page against the fake back end.
class TestWebView : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    // What links standing where the browser's storage and cache folders belong point at.
    QTemporaryDir m_elsewhere;
    // Created once in initTestCase with this as parent, so it lives for the whole run; url()
    // resolves every path against its base URL.
    FakeBackend *m_backend = nullptr;
    // Rebuilt in init and deleted in cleanup, so each test starts on a blank page with a fresh
    // hook.
    WebView *m_view = nullptr;
    // Appended by the hook in call order; tests read first() and last().
    QList<Navigation> m_navigations;
    // Matched against QUrl::path(). For "integralshopclass:shoppingcart:x;1" that path is
    // everything after the scheme, "shoppingcart:x;1".
    QSet<QString> m_refusedPaths;

    // Builds the backend address for a path; any query, as in "/detail?id=7", stays part of the
    // string.
    QUrl url(const QString &path) const { return QUrl(m_backend->baseUrl() + path); }
    // Sends webStorage to "storage" and any other folder to "cache", both under m_elsewhere.
    QString theirsOf(const QString &folder) const {
        return m_elsewhere.filePath(folder == AppPaths::webStorage() ? "storage" : "cache");
    }

    // The spy is made before start() runs, so a finish signalled at once is still caught. It
    // succeeds if any finish carried true within 15 seconds, not only the last one.
    bool loadAndWait(const std::function<void()> &start) {
        QSignalSpy finished(m_view, &WebView::didFinishLoad);
        start();
        // A page shown from the cache ends a cancelled load first, then its own.
        const auto succeeded = [&] {
            return std::any_of(finished.cbegin(), finished.cend(),
                               [](const QList<QVariant> &arguments) { return arguments.first().toBool(); });
        };
        // Returns false on time-out, and callers wrap it in QVERIFY.
        return QTest::qWaitFor(succeeded, 15000);
    }

    // Waits up to five seconds for the script's result; on time-out the empty string comes back.
    QString evaluate(const QString &script) {
        QString result;
        bool done = false;
        m_view->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value.toString();
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 5000);
        return result;
    }

    // The same wait as evaluate(), over the page's plain text, trimmed so surrounding whitespace
    // does not affect comparisons.
    QString bodyText() {
        QString text;
        bool done = false;
        m_view->page()->toPlainText([&](const QString &plain) {
            text = plain;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 5000);
        return text.trimmed();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_data.isValid());
        AppPaths::setDataFolder(m_data.path());
        AppPaths::ensureCreated();
        // For each browser folder: make the target with a single theirs.txt, remove the real
        // folder, and leave a symbolic link in its place. This happens before the shared profile
        // is first used.
        for (const QString &folder : {AppPaths::webStorage(), AppPaths::webCache()}) {
            const QString theirs = theirsOf(folder);
            QVERIFY(QDir().mkpath(theirs));
            QFile file(theirs + "/theirs.txt");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(theirs, folder));
        }
        m_backend = new FakeBackend(this);
        QVERIFY(m_backend->listen());
        // /list holds two links: an ordinary one to /detail?id=7, and one in the command scheme
        // that main registers.
        m_backend->setReply(QStringLiteral("/list"),
                            html("<a id='go' href='/detail?id=7'>detail</a>"
                                 "<a id='cmd' href='integralshopclass:shoppingcart:x;1'>cart</a>"));
        m_backend->setReply(QStringLiteral("/detail"), html("detail page"));
        // Only ever requested if the hook's refusal fails.
        m_backend->setReply(QStringLiteral("/refused"), html("must not load"));
        // Delayed 1.5 seconds so a cache clear can be asked for while this page is still loading.
        m_backend->setReply(QStringLiteral("/slow"), html("slow page").delayed(1500));
        BackendReply login = html("signed in");
        // The Set-Cookie makes the profile store sid, which cacheFetchCarriesTheBrowsersCookies
        // expects on later requests.
        login.extraHeaders.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("sid=s3cret; Path=/")));
        m_backend->setReply(QStringLiteral("/login"), login);
        // Echoes the method and body, so the page shows what actually reached the backend.
        m_backend->setHandler(QStringLiteral("/form"), [](const RecordedRequest &request) {
            return html(request.method + " " + request.body);
        });
    }

    void init() {
        m_navigations.clear();
        m_refusedPaths.clear();
        m_backend->clearRequests();
        m_view = new WebView();
        m_view->resize(375, 600);
        // The hook's return decides the navigation: true lets it go, false refuses it. Every call
        // is recorded, whichever way it goes.
        m_view->setNavigationHook([this](const QUrl &target, QWebEnginePage::NavigationType type, bool main) {
            m_navigations.append({target, type, main});
            return !m_refusedPaths.contains(target.path());
        });
    }

    void cleanup() {
        delete m_view;
        m_view = nullptr;
        // Deletes the folder of any cache a test installed and clears the shared pointer, so no
        // test starts with another test's cache.
        if (CustomURLCache::shared())
            CustomURLCache::shared()->deleteCacheFolder();
        CustomURLCache::setShared(nullptr);
    }

    // The browser keeps its storage and cache in folders of their own, never through a link that stood
    // where one of them belongs (the link is moved aside); what the links point at stays as it was, whatever
    // the tests below load, store and empty.
    void cleanupTestCase() {
        for (const QString &folder : {AppPaths::webStorage(), AppPaths::webCache()}) {
            // Each folder must now be a real directory, not the link, and its link target must
            // still hold only theirs.txt, hidden entries counted.
            QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
            QCOMPARE(QDir(theirsOf(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"theirs.txt"});
        }
    }

    void profileIsPersistentUnderTheDataFolder() {
        QWebEngineProfile *profile = WebProfile::shared();
        QVERIFY(!profile->isOffTheRecord());
        // The persistent storage path sits under the temporary data folder, not in a default
        // location.
        QCOMPARE(profile->persistentStoragePath(), m_data.path() + "/Library/WebKit");
        QVERIFY(!QFileInfo(AppPaths::webStorage()).isSymLink());
        QVERIFY(!QFileInfo(AppPaths::webCache()).isSymLink());
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
        QCOMPARE(m_view->page()->profile(), profile);
    }

    void hookDecidesEveryNavigation() {
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        // Exactly one hook call for the first load: the main-frame load of /list.
        QCOMPARE(m_navigations.size(), 1);
        QCOMPARE(m_navigations.first().url, url(QStringLiteral("/list")));
        QVERIFY(m_navigations.first().mainFrame);

        // A scripted click reaches the hook as a link click, and the detail page loads.
        QVERIFY(loadAndWait([&] { m_view->page()->runJavaScript("document.getElementById('go').click()"); }));
        QCOMPARE(m_navigations.last().url, url(QStringLiteral("/detail?id=7")));
        QCOMPARE(m_navigations.last().type, QWebEnginePage::NavigationTypeLinkClicked);
        QCOMPARE(bodyText(), QStringLiteral("detail page"));

        // A refused address is never requested.
        m_refusedPaths.insert(QStringLiteral("/refused"));
        m_view->loadUrl(url(QStringLiteral("/refused")));
        QTRY_COMPARE(m_navigations.last().url, url(QStringLiteral("/refused")));
        // After the hook has seen the refused address, 300 ms pass so a request would have time to
        // arrive before the test checks there was none.
        QTest::qWait(300);
        QVERIFY(m_backend->requests(QStringLiteral("/refused")).isEmpty());
    }

    void commandSchemeReachesTheHook() {
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        // This entry matches the command link's path, so the hook refuses it.
        m_refusedPaths.insert(QStringLiteral("shoppingcart:x;1"));
        QSignalSpy started(m_view, &WebView::didStartLoad);
        QSignalSpy finished(m_view, &WebView::didFinishLoad);
        // The hook must see the full command URL with its scheme.
        m_view->page()->runJavaScript("document.getElementById('cmd').click()");
        QTRY_COMPARE(m_navigations.last().url.scheme(), QStringLiteral("integralshopclass"));
        QCOMPARE(m_navigations.last().url.toString(), QStringLiteral("integralshopclass:shoppingcart:x;1"));
        QTest::qWait(300);
        // A refused address starts and ends no load, and the list page stays.
        QCOMPARE(started.size(), 0);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_view->url(), url(QStringLiteral("/list")));
    }

    void pageGetIsAnsweredFromTheCacheWithItsOwnAddress() {
        // Each cache test installs its own shared cache, with a WebPageFetcher on the shared
        // profile and the backend as origin; cleanup removes it.
        auto *cache = new CustomURLCache(1 << 20, 1 << 24, QString(), 300);
        cache->setFetcher(std::make_unique<WebPageFetcher>(WebProfile::shared()));
        cache->setOrigin(QUrl(m_backend->baseUrl()));
        CustomURLCache::setShared(cache);
        QSignalSpy cached(cache, &CustomURLCache::pageCached);

        // The first load misses: the page loads from the network and the cache fetches its own copy.
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/detail?id=7"))); }));
        QTRY_COMPARE_WITH_TIMEOUT(cached.size(), 1, 10000);
        // Two requests once pageCached has fired: the browser's own load and the cache's separate
        // fetch.
        QCOMPARE(m_backend->requests(QStringLiteral("/detail")).size(), 2);
        QVERIFY(!m_view->webPage()->lastPageFromCache());

        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        const int before = m_backend->requests(QStringLiteral("/detail")).size();
        QVERIFY(loadAndWait([&] { m_view->page()->runJavaScript("document.getElementById('go').click()"); }));
        // The count is unchanged, so the click was answered from the cache without reaching the
        // backend.
        QCOMPARE(m_backend->requests(QStringLiteral("/detail")).size(), before);
        QVERIFY(m_view->webPage()->lastPageFromCache());
        QTRY_COMPARE_WITH_TIMEOUT(bodyText(), QStringLiteral("detail page"), 10000);
        // The cached body stands at the page's own address: its links resolve against it.
        QCOMPARE(evaluate("document.baseURI"), url(QStringLiteral("/detail?id=7")).toString());
        // The hook saw the page's address, not the cache's way of showing it.
        QCOMPARE(m_navigations.last().url, url(QStringLiteral("/detail?id=7")));
    }

    void postIsSentAsGivenAndNeverCached() {
        auto *cache = new CustomURLCache(1 << 20, 1 << 24, QString(), 300);
        cache->setFetcher(std::make_unique<WebPageFetcher>(WebProfile::shared()));
        cache->setOrigin(QUrl(m_backend->baseUrl()));
        CustomURLCache::setShared(cache);
        QSignalSpy cached(cache, &CustomURLCache::pageCached);
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/form"))); }));
        QTRY_COMPARE_WITH_TIMEOUT(cached.size(), 1, 10000);

        // The body holds '+', '/' and '=', so any re-encoding of the form data would show in what
        // the backend recorded.
        QWebEngineHttpRequest post(url(QStringLiteral("/form")), QWebEngineHttpRequest::Post);
        post.setHeader("Content-Type", "application/x-www-form-urlencoded");
        post.setPostData("a=b+c/d==");
        m_backend->clearRequests();
        // The GET of /form was cached above; the POST to the same address must still reach the
        // backend, exactly once.
        QVERIFY(loadAndWait([&] { m_view->loadRequest(post); }));
        QCOMPARE(m_backend->requests(QStringLiteral("/form")).size(), 1);
        const RecordedRequest sent = m_backend->requests(QStringLiteral("/form")).first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, QByteArray("a=b+c/d=="));
        QCOMPARE(sent.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(bodyText(), QStringLiteral("POST a=b+c/d=="));
    }

    void emptyingTheBrowsersCacheLeavesEveryLoadWhole() {
        BrowserCacheClearer &clearer = BrowserCacheClearer::instance();
        QSignalSpy cleared(&clearer, &BrowserCacheClearer::cleared);

        // Asked for while a page loads: the page still arrives, and the cache is emptied after it.
        QSignalSpy finished(m_view, &WebView::didFinishLoad);
        m_view->loadUrl(url(QStringLiteral("/slow")));
        QTRY_VERIFY(!m_backend->requests(QStringLiteral("/slow")).isEmpty());
        // Asked for while /slow is in flight, the clearer waits instead of clearing at once.
        clearer.requestClear();
        QVERIFY(clearer.isWaiting());
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);
        QCOMPARE(finished.last().first().toBool(), true);
        QCOMPARE(bodyText(), QStringLiteral("slow page"));
        // The clear happens only after the load has finished whole.
        QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 1, 5000);

        // A load asked for while the cache is being emptied starts once that is over, and arrives.
        clearer.requestClear();
        QVERIFY(clearer.isClearing());
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        // Two clears have already been reported by the time the load succeeded, which shows the
        // load started only after the clear.
        QCOMPARE(cleared.size(), 2);
        // The text of /list begins with its first link's text, "detail", which shows /list
        // arrived.
        QCOMPARE(bodyText().left(6), QStringLiteral("detail"));
    }

    void signedPostIsNeverRedirectedToAnotherOrigin_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("toAnotherOrigin");
        // Each row gives the redirect status and whether Location leaves the origin; 307 keeps the
        // method and 302 lets the browser switch to GET.
        QTest::newRow("307 elsewhere") << 307 << true;
        QTest::newRow("302 elsewhere") << 302 << true;
        QTest::newRow("307 within the origin") << 307 << false;
        QTest::newRow("302 within the origin") << 302 << false;
    }

    void signedPostIsNeverRedirectedToAnotherOrigin() {
        QFETCH(int, status);
        QFETCH(bool, toAnotherOrigin);
        FakeBackend elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setReply(QStringLiteral("/collect"), html("collected"));
        // The page address answers the signed POST with a redirect; any other address with what reached it.
        QString landing;
        HostileHttpServer server([&](QTcpSocket *socket, const QByteArray &request) {
            if (request.startsWith("POST /mt/pageView ")) {
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " Moved\r\nLocation: " + landing.toUtf8() + "\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            // Any request not redirected gets a page whose body is its method, so the landing page
            // shows POST after a 307 and GET after a 302.
            const QByteArray body = "<html><body>" + request.left(request.indexOf(' ')) + "</body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
        QVERIFY(server.listen());
        const QString origin = QStringLiteral("http://") + server.hostWithPort();
        landing =
            toAnotherOrigin ? elsewhere.baseUrl() + QStringLiteral("/collect") : origin + "/mobile/landing";

        QWebEngineHttpRequest post(QUrl(origin + "/mt/pageView"), QWebEngineHttpRequest::Post);
        post.setHeader("signHeader", "s1gn");
        post.setHeader("Content-Type", "application/x-www-form-urlencoded");
        post.setPostData("id=c1pher");
        // Expects the warning that a refused redirect emits; otherwise the warning would fail the
        // test.
        if (toAnotherOrigin)
            QTest::ignoreMessage(
                QtWarningMsg, "web page: a redirect of a signed request to another origin was not followed");
        QSignalSpy finished(m_view, &WebView::didFinishLoad);
        m_view->loadRequest(post);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);
        if (toAnotherOrigin) {
            QCOMPARE(finished.last().first().toBool(), false);
            QTest::qWait(300);
            // Neither elsewhere nor any second request to the server was reached: the server saw
            // only the signed POST.
            QCOMPARE(elsewhere.requestCount(), 0);
            QCOMPARE(server.requestCount(), 1);
        } else {
            // Within the back end's origin the redirect is followed as the browser would.
            QCOMPARE(finished.last().first().toBool(), true);
            QCOMPARE(bodyText(), status == 307 ? QStringLiteral("POST") : QStringLiteral("GET"));
        }
    }

    void cacheFetchCarriesTheBrowsersCookies() {
        auto *cache = new CustomURLCache(1 << 20, 1 << 24, QString(), 300);
        cache->setFetcher(std::make_unique<WebPageFetcher>(WebProfile::shared()));
        cache->setOrigin(QUrl(m_backend->baseUrl()));
        CustomURLCache::setShared(cache);
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/login"))); }));
        QSignalSpy cached(cache, &CustomURLCache::pageCached);
        m_backend->clearRequests();
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        QTRY_COMPARE_WITH_TIMEOUT(cached.size(), 1, 10000);
        const QList<RecordedRequest> lists = m_backend->requests(QStringLiteral("/list"));
        // Two /list requests, the browser's load and the cache's fetch; both must carry the sid
        // cookie set by /login.
        QCOMPARE(lists.size(), 2);
        for (const RecordedRequest &request : lists)
            QVERIFY2(request.header("cookie").contains("sid=s3cret"), request.header("cookie").constData());
    }
};

int main(int argc, char *argv[]) {
    // Profile preparation and the command scheme are set up before the QApplication is
    // constructed.
    WebProfile::prepareApplication();
    WebProfile::registerCommandScheme("integralshopclass");
    QApplication application(argc, argv);
    TestWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview.moc"
