#include "platform/web/CustomURLCache.h"
#include "platform/web/WebPageFetcher.h"
#include "platform/web/WebProfile.h"
#include "platform/web/WebView.h"

#include "core/AppPaths.h"
#include "tests/support/backend/FakeBackend.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

BackendReply html(const QByteArray &body) {
    return BackendReply::raw(200, "<html><body>" + body + "</body></html>", "text/html; charset=utf-8");
}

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
    FakeBackend *m_backend = nullptr;
    WebView *m_view = nullptr;
    QList<Navigation> m_navigations;
    QSet<QString> m_refusedPaths;

    QUrl url(const QString &path) const { return QUrl(m_backend->baseUrl() + path); }

    bool loadAndWait(const std::function<void()> &start) {
        QSignalSpy finished(m_view, &WebView::didFinishLoad);
        start();
        // A page shown from the cache ends a cancelled load first, then its own.
        const auto succeeded = [&] {
            return std::any_of(finished.cbegin(), finished.cend(),
                               [](const QList<QVariant> &arguments) { return arguments.first().toBool(); });
        };
        return QTest::qWaitFor(succeeded, 15000);
    }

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
        m_backend = new FakeBackend(this);
        QVERIFY(m_backend->listen());
        m_backend->setReply(QStringLiteral("/list"),
                            html("<a id='go' href='/detail?id=7'>detail</a>"
                                 "<a id='cmd' href='integralshopclass:shoppingcart:x;1'>cart</a>"));
        m_backend->setReply(QStringLiteral("/detail"), html("detail page"));
        m_backend->setReply(QStringLiteral("/refused"), html("must not load"));
        BackendReply login = html("signed in");
        login.extraHeaders.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("sid=s3cret; Path=/")));
        m_backend->setReply(QStringLiteral("/login"), login);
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
        m_view->setNavigationHook([this](const QUrl &target, QWebEnginePage::NavigationType type, bool main) {
            m_navigations.append({target, type, main});
            return !m_refusedPaths.contains(target.path());
        });
    }

    void cleanup() {
        delete m_view;
        m_view = nullptr;
        if (CustomURLCache::shared())
            CustomURLCache::shared()->deleteCacheFolder();
        CustomURLCache::setShared(nullptr);
    }

    void profileIsPersistentUnderTheDataFolder() {
        QWebEngineProfile *profile = WebProfile::shared();
        QVERIFY(!profile->isOffTheRecord());
        QCOMPARE(profile->persistentStoragePath(), m_data.path() + "/Library/WebKit");
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
        QCOMPARE(m_view->page()->profile(), profile);
    }

    void hookDecidesEveryNavigation() {
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        QCOMPARE(m_navigations.size(), 1);
        QCOMPARE(m_navigations.first().url, url(QStringLiteral("/list")));
        QVERIFY(m_navigations.first().mainFrame);

        QVERIFY(loadAndWait([&] { m_view->page()->runJavaScript("document.getElementById('go').click()"); }));
        QCOMPARE(m_navigations.last().url, url(QStringLiteral("/detail?id=7")));
        QCOMPARE(m_navigations.last().type, QWebEnginePage::NavigationTypeLinkClicked);
        QCOMPARE(bodyText(), QStringLiteral("detail page"));

        // A refused address is never requested.
        m_refusedPaths.insert(QStringLiteral("/refused"));
        m_view->loadUrl(url(QStringLiteral("/refused")));
        QTRY_COMPARE(m_navigations.last().url, url(QStringLiteral("/refused")));
        QTest::qWait(300);
        QVERIFY(m_backend->requests(QStringLiteral("/refused")).isEmpty());
    }

    void commandSchemeReachesTheHook() {
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        m_refusedPaths.insert(QStringLiteral("shoppingcart:x;1"));
        QSignalSpy started(m_view, &WebView::didStartLoad);
        QSignalSpy finished(m_view, &WebView::didFinishLoad);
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
        auto *cache = new CustomURLCache(1 << 20, 1 << 24, QString(), 300);
        cache->setFetcher(std::make_unique<WebPageFetcher>(WebProfile::shared()));
        cache->setOrigin(QUrl(m_backend->baseUrl()));
        CustomURLCache::setShared(cache);
        QSignalSpy cached(cache, &CustomURLCache::pageCached);

        // The first load misses: the page loads from the network and the cache fetches its own copy.
        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/detail?id=7"))); }));
        QTRY_COMPARE_WITH_TIMEOUT(cached.size(), 1, 10000);
        QCOMPARE(m_backend->requests(QStringLiteral("/detail")).size(), 2);
        QVERIFY(!m_view->webPage()->lastPageFromCache());

        QVERIFY(loadAndWait([&] { m_view->loadUrl(url(QStringLiteral("/list"))); }));
        const int before = m_backend->requests(QStringLiteral("/detail")).size();
        QVERIFY(loadAndWait([&] { m_view->page()->runJavaScript("document.getElementById('go').click()"); }));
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

        QWebEngineHttpRequest post(url(QStringLiteral("/form")), QWebEngineHttpRequest::Post);
        post.setHeader("Content-Type", "application/x-www-form-urlencoded");
        post.setPostData("a=b+c/d==");
        m_backend->clearRequests();
        QVERIFY(loadAndWait([&] { m_view->loadRequest(post); }));
        QCOMPARE(m_backend->requests(QStringLiteral("/form")).size(), 1);
        const RecordedRequest sent = m_backend->requests(QStringLiteral("/form")).first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, QByteArray("a=b+c/d=="));
        QCOMPARE(sent.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(bodyText(), QStringLiteral("POST a=b+c/d=="));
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
        QCOMPARE(lists.size(), 2);
        for (const RecordedRequest &request : lists)
            QVERIFY2(request.header("cookie").contains("sid=s3cret"), request.header("cookie").constData());
    }
};

int main(int argc, char *argv[]) {
    WebProfile::prepareApplication();
    WebProfile::registerCommandScheme("integralshopclass");
    QApplication application(argc, argv);
    TestWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview.moc"
