/*
 * Drives the learning-field screen and the settings web screen inside a launched app whose fake
 * back end serves small HTML pages, and checks what they post and how they move between pages.
 * Each test starts from init, which launches a fresh LaunchedApp, seeds the user defaults that the
 * posted bodies are built from, and stubs four linked paths. cleanup tears the app down and drops
 * the shared page cache. The helpers wait on didFinishLoad, click elements by id through
 * JavaScript and read script results back, so each step waits for its page before the next click.
 */
#include "core/AppState.h"
#include "net/BaseEngine.h"
#include "net/ParamCipher.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "platform/web/CustomURLCache.h"
#include "platform/web/WebProfile.h"
#include "platform/web/WebView.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/common/VersionCheck.h"
#include "ui/shell/common/WebPagePost.h"
#include "ui/shell/learning/LearnFieldViewController.h"
#include "ui/shell/settings/SetWebViewController.h"

#include <QApplication>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// An empty screen set as the navigation root in the settings tests, so the page under test is
// pushed above it rather than being the root itself.
class StandInScreen : public ViewController {
    Q_OBJECT
};

// Wraps a body fragment in a minimal HTML document, encoded as UTF-8, labelled text/html and
// answered with status 200; every stubbed page in these tests is built this way.
BackendReply html(const QString &body) {
    return BackendReply::raw(200, ("<html><body>" + body + "</body></html>").toUtf8(),
                             "text/html; charset=utf-8");
}

} // namespace

// The learning field and the settings' web pages in a real browser page against the fake back end.
class TestLearnField : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void webPagePostBody_data();
    void webPagePostBody();
    void startPageIsTheSignedPostTheBackEndExpects();
    void backWalksDetailListStartAndOut();
    void revisitedPageComesFromTheCache();
    void settingsPagesPostTheirFields_data();
    void settingsPagesPostTheirFields();
    void homeAddressAfterUrlOpensOutside();
    void escGoesBackFromAClickedPage_data();
    void escGoesBackFromAClickedPage();

private:
    LearnFieldViewController *showLearnField();
    bool waitForLoad(WebView *view, const std::function<void()> &start);
    void click(WebView *view, const QString &elementId);
    QString evaluate(WebView *view, const QString &script);
    // The centre of the page's element, in the view's pixels.
    QPoint centreOf(WebView *view, const QString &elementId);

    // Recreated in every init and destroyed in cleanup, so no browser state or recorded requests
    // carry over from one test to the next.
    std::unique_ptr<LaunchedApp> m_app;
    // Addresses handed to the version-check open-URL hook instead of an outside browser; cleared
    // in init so each test sees only its own.
    QList<QUrl> m_opened;
};

void TestLearnField::initTestCase() {
    LaunchedApp::assumeWiFi();
    // The hook records the address and returns true, so the code under test treats the address as
    // opened while nothing leaves the process.
    VersionCheck::setOpenUrlHook([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void TestLearnField::init() {
    m_app = std::make_unique<LaunchedApp>();
    QVERIFY(m_app->launch());

    UserDefaults &defaults = UserDefaults::standard();
    // These values reappear in the posted bodies: type 3 and userType 2 as the start page's type
    // and usertype fields, and userId 7 and userType 2 as the settings pages' userId and type
    // fields.
    defaults.setValues({{"userId", "7"}, {"userType", "2"}, {"type", "3"}, {"username", "13800000002"}});
    // The start page links to the list, the list links to a detail page and the detail page links
    // to /elsewhere, which is the click path the navigation tests walk.
    m_app->backend().setReply("/mt/pageView",
                              html("<a id='list' href='/mt/learn/getListPageForM?category=1'>list</a>"));
    m_app->backend().setReply("/mt/learn/getListPageForM",
                              html("<a id='detail' href='/mt/learn/queryObjectForM.json?id=3'>detail</a>"));
    m_app->backend().setReply("/mt/learn/queryObjectForM.json",
                              html("<p>article</p><a id='more' href='/elsewhere'>more</a>"));
    m_app->backend().setReply("/elsewhere", html("elsewhere"));
    m_opened.clear();
}

void TestLearnField::cleanup() {
    m_app.reset();
    // The cache is a process-wide shared object; clearing it keeps one test's cache, with its
    // stored pages and signal connections, from being seen by the next.
    CustomURLCache::setShared(nullptr);
}

LearnFieldViewController *TestLearnField::showLearnField() {
    auto *screen = new LearnFieldViewController;
    screen->setObjectName("learn");
    // Shown over the screen named "login", so the back action that leaves the start page returns
    // to it, which backWalksDetailListStartAndOut checks through topName.
    m_app->harness().showOver(screen, "login");
    return screen;
}

bool TestLearnField::waitForLoad(WebView *view, const std::function<void()> &start) {
    // The spy is attached before start() runs, so a load that finishes quickly is still caught.
    QSignalSpy finished(view, &WebView::didFinishLoad);
    start();
    // True only if a load finished within 15 s and its last didFinishLoad carried true; when
    // several loads finish, the last one decides.
    return finished.wait(15000) && finished.last().first().toBool();
}

void TestLearnField::click(WebView *view, const QString &elementId) {
    // The script runs asynchronously and nothing waits for it here, so callers wrap the click in
    // waitForLoad or a QTRY check to see its effect.
    view->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(elementId));
}

QString TestLearnField::evaluate(WebView *view, const QString &script) {
    QString result;
    bool done = false;
    // The callback runs on a later event-loop turn, which the qWaitFor below provides.
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value.toString();
        done = true;
    });
    (void)QTest::qWaitFor([&done] { return done; }, 5000);
    // Empty if the script gave no string or did not answer within 5 s.
    return result;
}

// getBoundingClientRect gives viewport CSS pixels, and the two-number JavaScript array comes back
// as a QVariantList.
QPoint TestLearnField::centreOf(WebView *view, const QString &elementId) {
    QVariant centre;
    view->page()->runJavaScript(
        QStringLiteral("(function() { const r = document.getElementById('%1').getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(elementId),
        [&centre](const QVariant &value) { centre = value; });
    (void)QTest::qWaitFor([&centre] { return centre.isValid(); }, 5000);
    const QVariantList xy = centre.toList();
    // A null point means no answer or no element, and callers check isNull before clicking. For
    // example, a rect at left 8, top 8, 300 wide and 120 high gives (158, 68); fractions are
    // truncated by toInt.
    return xy.size() == 2 ? QPoint(xy.at(0).toInt(), xy.at(1).toInt()) : QPoint();
}

void TestLearnField::webPagePostBody_data() {
    QTest::addColumn<QString>("value");
    // The rows cover ASCII digits, letters, multibyte Chinese text and the empty string, all fed
    // through the same body builder.
    QTest::newRow("digits") << "7";
    QTest::newRow("text") << "learning";
    QTest::newRow("chinese") << "浙江省";
    QTest::newRow("empty") << "";
}

void TestLearnField::webPagePostBody() {
    QFETCH(QString, value);
    // The second pair shows that pairs are joined with & in the order they are given.
    const QByteArray body = WebPagePost::body({{"a", value}, {"path", "x"}});
    // Each value is its cipher text as it stands: no percent-encoding of "+", "/" or "=".
    QCOMPARE(body, "a=" + AES128ParmEncryptWithKey(value).toUtf8() +
                       "&path=" + AES128ParmEncryptWithKey("x").toUtf8());
    // Decrypting with the fake back end's cipher proves the round trip: mid(2, ...) skips "a=" and
    // stops before the first &, so for the value "7" the slice is the cipher text of "7" alone.
    QCOMPARE(m_app->backend().crypto().decrypt(QString::fromUtf8(body.mid(2, body.indexOf('&') - 2))),
             value.toUtf8());
}

void TestLearnField::startPageIsTheSignedPostTheBackEndExpects() {
    LearnFieldViewController *screen = showLearnField();
    QCOMPARE(screen->title(), QString("学习园地"));
    // The post goes out when the page starts loading, so the test polls for up to 15 s until
    // exactly one request is recorded.
    QTRY_COMPARE_WITH_TIMEOUT(m_app->backend().requests("/mt/pageView").size(), 1, 15000);
    const RecordedRequest request = m_app->backend().requests("/mt/pageView").first();
    QCOMPARE(request.method, QByteArray("POST"));
    // The body must equal what WebPagePost builds for these three pairs in this order.
    QCOMPARE(request.body, WebPagePost::body({{"type", "3"}, {"usertype", "2"}, {"path", "learning"}}));
    QCOMPARE(request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(request.signValid());
    // The request must carry the signature form used after login, not the one used before it.
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);
    // WebPagePost::url is the back end's base address plus /mt/pageView, and the start page is
    // posted there.
    QCOMPARE(QUrl(m_app->backend().baseUrl() + "/mt/pageView"), WebPagePost::url());
    // The shared page cache is the learning field's: 300 s under Caches/URLCACHE.
    QVERIFY(CustomURLCache::shared());
    QCOMPARE(CustomURLCache::shared()->cacheTime(), 300);
    QCOMPARE(CustomURLCache::shared()->cacheFolder(),
             m_app->harness().dataFolder() + "/Library/Caches/URLCACHE");
}

void TestLearnField::backWalksDetailListStartAndOut() {
    LearnFieldViewController *screen = showLearnField();
    WebView *view = screen->webView();
    // Both waits are needed before clicking: the latest address shows that the start page was
    // chosen, and the loading flag shows that its links exist.
    QTRY_VERIFY_WITH_TIMEOUT(screen->latestAddress().endsWith("/mt/pageView"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!view->page()->isLoading(), 15000);

    QVERIFY(waitForLoad(view, [&] { click(view, "list"); }));
    QVERIFY(LearnFieldViewController::isListPage(screen->latestAddress()));
    QVERIFY(waitForLoad(view, [&] { click(view, "detail"); }));
    QVERIFY(LearnFieldViewController::isDetailPage(screen->latestAddress()));
    // The list address is kept with its query, so going back from a detail page reloads that exact
    // list.
    QCOMPARE(screen->latestListPage(), m_app->backend().baseUrl() + "/mt/learn/getListPageForM?category=1");

    // Detail -> the last list page, by GET.
    m_app->backend().clearRequests();
    // Requests were just cleared, so the /mt/pageView count below counts only the post made by the
    // second back step.
    QVERIFY(waitForLoad(view, [&] { screen->LearnFieldBackAction(); }));
    QCOMPARE(screen->latestAddress(), screen->latestListPage());
    // List -> the start page, posted again.
    QVERIFY(waitForLoad(view, [&] { screen->LearnFieldBackAction(); }));
    QCOMPARE(m_app->backend().requests("/mt/pageView").size(), 1);
    // Going back to the start page reloads it but keeps the learning screen on top.
    QCOMPARE(m_app->harness().topName(), QString("learn"));
    // Start page -> out of the screen.
    screen->LearnFieldBackAction();
    // Leaving the screen loads no page, so this step polls the navigation stack instead of waiting
    // for didFinishLoad.
    QTRY_COMPARE(m_app->harness().topName(), QString("login"));
}

void TestLearnField::revisitedPageComesFromTheCache() {
    LearnFieldViewController *screen = showLearnField();
    WebView *view = screen->webView();
    QTRY_VERIFY_WITH_TIMEOUT(screen->latestAddress().endsWith("/mt/pageView"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!view->page()->isLoading(), 15000);
    // The spy is attached before the list is opened, so the cache's storing of that page is seen.
    QSignalSpy cached(CustomURLCache::shared(), &CustomURLCache::pageCached);
    QVERIFY(waitForLoad(view, [&] { click(view, "list"); }));
    // The test waits for the list to be stored before moving on; otherwise the back step below
    // could find nothing cached.
    QTRY_VERIFY_WITH_TIMEOUT(!cached.isEmpty(), 10000);
    QVERIFY(waitForLoad(view, [&] { click(view, "detail"); }));
    const int listRequests = int(m_app->backend().requests("/mt/learn/getListPageForM").size());
    QCOMPARE(listRequests, 2); // the page and the cache's own copy

    QVERIFY(waitForLoad(view, [&] { screen->LearnFieldBackAction(); }));
    // Going back to the list sends no new list request: the count is unchanged and the page
    // reports that it came from the cache.
    QCOMPARE(m_app->backend().requests("/mt/learn/getListPageForM").size(), listRequests);
    QVERIFY(view->webPage()->lastPageFromCache());
    // The POSTed start page is never answered from the cache.
    QVERIFY(waitForLoad(view, [&] { screen->LearnFieldBackAction(); }));
    // Two posts in all: the first load and this back step.
    QCOMPARE(m_app->backend().requests("/mt/pageView").size(), 2);
}

void TestLearnField::settingsPagesPostTheirFields_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("fields");
    // Type 0 is the feedback page and sends the user type as type; type 1 and the other value
    // tried both lead to the contact page, whose body has no type. The values come from the
    // defaults seeded in init.
    QTest::newRow("feedback") << 0 << "反馈"
                              << QStringList{"userId=7", "type=2", "plat=ios", "path=feedback"};
    QTest::newRow("contact") << 1 << "联系我们" << QStringList{"userId=7", "plat=ios", "path=contactus"};
    QTest::newRow("any other type") << 5 << "联系我们"
                                    << QStringList{"userId=7", "plat=ios", "path=contactus"};
}

void TestLearnField::settingsPagesPostTheirFields() {
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    m_app->harness().setRoot(new StandInScreen);
    auto *page = new SetWebViewController;
    // The type is set before the page is pushed and settled, because the title and the posted
    // fields are checked right after.
    page->setType(type);
    m_app->harness().navigationController()->pushViewController(page, false);
    AppHarness::settle();
    QCOMPARE(page->title(), title);
    QTRY_COMPARE_WITH_TIMEOUT(m_app->backend().requests("/mt/pageView").size(), 1, 15000);
    const RecordedRequest request = m_app->backend().requests("/mt/pageView").first();
    QStringList sent;
    // Each pair is split at its first '=' so that any '=' inside the cipher text stays with the
    // value, which is then decrypted. For example, userId=<cipher of 7> becomes "userId=7", and
    // the list keeps the sending order.
    for (const QByteArray &pair : request.body.split('&')) {
        const QByteArray name = pair.left(pair.indexOf('='));
        sent << QString::fromUtf8(
            name + '=' + m_app->backend().crypto().decrypt(QString::fromUtf8(pair.mid(name.size() + 1))));
    }
    QCOMPARE(sent, fields);
    QVERIFY(request.signValid());
    QCOMPARE(request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
}

void TestLearnField::homeAddressAfterUrlOpensOutside() {
    // The home address is the app's web base address with a trailing slash.
    const QString home = AppState::instance().webBaseUrl + "/";
    // outsideAddress returns the address after a "url:" prefix only when it is the home address;
    // another url: target and a bare home address both give an empty string.
    QCOMPARE(SetWebViewController::outsideAddress(QUrl("url:" + home)), home);
    QCOMPARE(SetWebViewController::outsideAddress(QUrl("url:http://elsewhere.test/")), QString());
    QCOMPARE(SetWebViewController::outsideAddress(QUrl(home)), QString());

    // The stubbed start page now carries a url: link to home and an ordinary link, for the two
    // clicks below.
    m_app->backend().setReply("/mt/pageView", html(QStringLiteral("<a id='site' href='url:%1'>site</a>"
                                                                  "<a id='other' href='/elsewhere'>other</a>")
                                                       .arg(home)));
    m_app->harness().setRoot(new StandInScreen);
    auto *page = new SetWebViewController;
    page->setType(1);
    m_app->harness().navigationController()->pushViewController(page, false);
    AppHarness::settle();
    QTRY_COMPARE_WITH_TIMEOUT(m_app->backend().requests("/mt/pageView").size(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->webView()->page()->isLoading(), 15000);
    // The test waits for the view to sit on /mt/pageView before clicking, so the loaded page
    // handles the link.
    QTRY_VERIFY_WITH_TIMEOUT(page->webView()->url().path() == "/mt/pageView", 15000);
    click(page->webView(), "site");
    // The home link goes once to the open-URL hook from initTestCase instead of loading in the
    // page.
    QTRY_COMPARE(m_opened, QList<QUrl>{QUrl(home)});
    // Another address just loads in the page.
    QVERIFY(waitForLoad(page->webView(), [&] { click(page->webView(), "other"); }));
    QCOMPARE(page->webView()->url().path(), QString("/elsewhere"));
    // Still one: the ordinary link did not reach the hook.
    QCOMPARE(m_opened.size(), 1);
}

// Once the page has been clicked it has the keys, and the browser would keep Esc: it goes back all the same,
// except while a text field of the page is being edited.
void TestLearnField::escGoesBackFromAClickedPage_data() {
    QTest::addColumn<QString>("clicked"); // the element of the page the user clicks
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("top");
    // Keys and modifiers are kept as ints in the data columns and cast back to Qt::Key and
    // Qt::KeyboardModifiers when sent.
    QTest::newRow("Esc after a click on the page's text") << "article" << int(Qt::Key_Escape) << 0 << "login";
    QTest::newRow("Alt+Left after a click on the page's text")
        << "article" << int(Qt::Key_Left) << int(Qt::AltModifier) << "login";
    // In a text or password field, Esc stays with the page and the screen remains; Alt+Left goes
    // back even from a field.
    QTest::newRow("Esc in the page's text field") << "field" << int(Qt::Key_Escape) << 0 << "learn";
    QTest::newRow("Esc in the page's password field") << "password" << int(Qt::Key_Escape) << 0 << "learn";
    QTest::newRow("Alt+Left in the page's text field")
        << "field" << int(Qt::Key_Left) << int(Qt::AltModifier) << "login";
}

void TestLearnField::escGoesBackFromAClickedPage() {
    QFETCH(QString, clicked);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, top);
    // The paragraph is given a definite height so that its centre lies on the paragraph and not on
    // the inputs after it.
    m_app->backend().setReply("/mt/pageView",
                              html("<p id='article' style='height:120px'>article</p>"
                                   "<input id='field' type='text'><input id='password' type='password'>"));
    LearnFieldViewController *screen = showLearnField();
    WebView *view = screen->webView();
    QTRY_VERIFY_WITH_TIMEOUT(screen->latestAddress().endsWith("/mt/pageView"), 15000);
    // Mouse and key events go to the view's focus proxy, so the test waits until the view has one.
    QTRY_VERIFY_WITH_TIMEOUT(!view->page()->isLoading() && view->focusProxy(), 15000);
    // Key events reach a widget only in the active window, so the test waits for activation before
    // clicking.
    QVERIFY(QTest::qWaitForWindowActive(m_app->harness().window()));
    QWidget *page = view->focusProxy();
    const QPoint at = centreOf(view, clicked);
    QVERIFY(!at.isNull());
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    QTRY_VERIFY(page->hasFocus());
    // Every row other than the article row clicks an input.
    const bool field = clicked != "article";
    // The editing state must follow the click: true for the two inputs and false for the
    // paragraph.
    QTRY_COMPARE_WITH_TIMEOUT(view->isEditingText(), field, 5000);
    if (field) {
        // Typing into the field proves it holds the keys before the navigation key is sent.
        QTest::keyClicks(page, "abc");
        QTRY_COMPARE(evaluate(view, QStringLiteral("document.getElementById('%1').value").arg(clicked)),
                     QString("abc"));
    }

    QTest::keyClick(page, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Rows that expect login wait for the screen to go. Rows that expect learn can only show that
    // nothing happened, so they wait a fixed 300 ms and then check that the screen and the focus
    // stayed.
    if (top == "login") {
        QTRY_COMPARE(m_app->harness().topName(), top);
        return;
    }
    QTest::qWait(300);
    QCOMPARE(m_app->harness().topName(), top);
    QVERIFY(page->hasFocus());
}

int main(int argc, char *argv[]) {
    prepareShellBeforeApplication();
    QApplication application(argc, argv);
    TestLearnField test;
    // main is written by hand instead of using QTEST_MAIN, so the shell preparation runs before
    // the application object is created.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_learnfield.moc"
