/*
 * Tests the points mall screen by launching the app against a fake back end, with session defaults
 * and canned replies set up in init. Each test shows the mall over the home screen, waits for the
 * product list and the balances, and often opens a product page first. It then presses tab
 * buttons, or clicks links inside the page through JavaScript, and checks the title, state, tab
 * colours and HUD, along with the requests the fake back end recorded. The helpers share m_app and
 * m_mall, so showMall must run before openProductPage, click or marks; cleanup drops the app so
 * every test starts from a fresh launch.
 */
#include "core/AppState.h"
#include "core/Clock.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/web/WebView.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/points/PointsScenes.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/mall/IntegralShopViewController.h"
#include "ui/shell/ShellScenes.h"

#include <QApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The mall's tab bar and the pages behind it: the cart, order and address tabs, the pages' own order and
// address commands, the list's failure and the balances asked for again on every navigation.
namespace {

// Wraps the body in a minimal HTML document, served as a 200 reply with a UTF-8 HTML content type
// so the web view loads it as a page.
BackendReply htmlPage(const QString &body) {
    return BackendReply::raw(200, ("<html><body>" + body + "</body></html>").toUtf8(),
                             "text/html; charset=utf-8");
}

// One entry of the list reply: exchangePoint is ten times the id (id 2 gives 20), and the name,
// image and page paths all carry the id so the rows can be told apart.
QJsonObject giftProduct(int id) {
    return QJsonObject{{"exchangePoint", id * 10},
                       {"product", QJsonObject{{"productName", QStringLiteral("赠品%1").arg(id)},
                                               {"mobileListImg", QStringLiteral("/img/g%1.png").arg(id)},
                                               {"mobileUrl", QStringLiteral("/p/g%1.html").arg(id)},
                                               {"integralSwitch", 1}}}};
}

// The address page's fields as the page was sent them: "name=value", values deciphered, in order.
QStringList addressFields(const RecordedRequest &request, FakeBackend &backend) {
    // Each pair's name is everything before its first '=', and the value is what follows,
    // decrypted with the fake back end's own crypto; the order of the body is kept.
    QStringList sent;
    for (const QByteArray &pair : request.body.split('&')) {
        const QByteArray name = pair.left(pair.indexOf('='));
        sent << QString::fromUtf8(name + '=' +
                                  backend.crypto().decrypt(QString::fromUtf8(pair.mid(name.size() + 1))));
    }
    return sent;
}

// The query tail a GET tab page is expected to carry, matching the defaults init stores (userId 31
// goes out as id); openEffect=0 and deviceType=ios come from the mall itself, not from the
// defaults.
const QString Identity = "id=31&type=2&county=余杭区&city=杭州市&province=浙江省&collect_code=CC7"
                         "&unique_id=UQ5&openEffect=0&shop_uuid=SH3&master_code=MC2&deviceType=ios";

} // namespace

class TestMallTabs : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole class, so every test sees the same network kind.
    void initTestCase() { LaunchedApp::assumeWiFi(); }
    void init();
    void cleanup() { m_app.reset(); }

    void tabsOpenTheirPages_data();
    void tabsOpenTheirPages();
    void firstTabShowsTheListAgain();
    void pageCommandsOpenOrdersAndAddresses_data();
    void pageCommandsOpenOrdersAndAddresses();
    void listFailureShowsTheNetworkHud_data();
    void listFailureShowsTheNetworkHud();
    void everyNavigationAsksForTheBalances();

private:
    IntegralShopViewController *showMall();
    void openProductPage();
    void click(const QString &elementId);
    // Every tab plain but the one given, which shows selected.
    bool marks(int tag) const;
    // The page asked for: a GET with the query given, or the signed POST of the fields given.
    void checkPageRequests(const QString &path, const QString &query, const QStringList &fields);

    // Owned here and reset in cleanup, which ends the launched app after every test.
    std::unique_ptr<LaunchedApp> m_app;
    // A QPointer becomes null if the shown controller is destroyed, so a stale screen is never
    // reached through it.
    QPointer<IntegralShopViewController> m_mall;
};

void TestMallTabs::init() {
    m_app = std::make_unique<LaunchedApp>();
    QVERIFY(m_app->launch());
    // The mall reads these values for its page requests; Identity and the address fields in the
    // data tables are written to match them exactly.
    UserDefaults::standard().setValues({{"userId", "31"},
                                        {"userType", "2"},
                                        {"type", "2"},
                                        {"county", "余杭区"},
                                        {"city", "杭州市"},
                                        {"province", "浙江省"},
                                        {"unique_id", "UQ5"},
                                        {"master_code", "MC2"},
                                        {"collect_code", "CC7"},
                                        {"shop_uuid", "SH3"}});
    // Two products with totalPage 2, so the list offers a next page, which the load-more case of
    // listFailureShowsTheNetworkHud relies on.
    m_app->backend().setReply(
        "/mt/api/getNew10Productmb/",
        BackendReply::json(
            QJsonObject{{"dataList", QJsonArray{giftProduct(1), giftProduct(2)}}, {"totalPage", 2}}));
    // baseDpIntegral "640.00" is what openProductPage expects in the product page title.
    m_app->backend().setReply(
        "/mt/shop/getIntegralIOS",
        BackendReply::json(
            QJsonObject{{"result", "success"}, {"baseDpIntegral", "640.00"}, {"baseIntegral", "95.50"}}));
    // The links the tests click carry the order and address commands in an integralshopclass href,
    // so following them goes to the mall's command handling and not to a real address.
    m_app->backend().setReply("/mobile/usermanage2.jsp",
                              htmlPage("<a id='order' href='integralshopclass:order:x'>o</a>"
                                       "<a id='address' href='integralshopclass:address:x'>a</a>"));
    // Slow enough for the loading HUD to be seen while a page comes.
    m_app->backend().setReply("/mobile/usermanage.jsp", htmlPage("tab page").delayed(300));
    m_app->backend().setReply("/mt/pageView", htmlPage("address page").delayed(300));
}

// Waits up to 10 s for list rows and for baseIntegral to be stored, meaning the balances reply was
// handled. The wait's result is ignored, so a timeout only shows up in the caller's later checks.
IntegralShopViewController *TestMallTabs::showMall() {
    m_mall = new IntegralShopViewController;
    m_app->harness().showOver(m_mall, "home");
    (void)QTest::qWaitFor(
        [this] { return m_mall->paging()->count() > 0 && UserDefaults::standard().contains("baseIntegral"); },
        10000);
    return m_mall;
}

// QVERIFY here returns only from this helper, so callers check QTest::currentTestFailed()
// afterwards before going on.
void TestMallTabs::openProductPage() {
    QSignalSpy finished(m_mall->webView(), &WebView::didFinishLoad);
    m_mall->openProduct(0);
    QVERIFY(finished.wait(15000));
    QTRY_VERIFY(m_mall->tableView()->isHidden());
    QCOMPARE(m_mall->title(), QString("单品积分:640.00"));
}

// runJavaScript returns before the click happens, so callers use QTRY or a signal wait to see its
// effect.
void TestMallTabs::click(const QString &elementId) {
    m_mall->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click()").arg(elementId));
}

// Tags 100 to 103 are the four tabs. For marks(102), tabs 100, 101 and 103 must be (255,64,64)
// while 102 is (225,20,20), and selectedTab() must also report 102.
bool TestMallTabs::marks(int tag) const {
    for (int other = 100; other <= 103; ++other) {
        const QColor expected = other == tag ? QColor(225, 20, 20) : QColor(255, 64, 64);
        if (m_mall->tabButton(other)->property("backgroundColor").value<QColor>() != expected)
            return false;
    }
    return m_mall->selectedTab() == tag;
}

// An empty field list means a GET. The query is percent-decoded before the comparison, so region
// names compare as text; otherwise the request must be a POST whose decrypted fields match in
// order and whose signature checks out.
void TestMallTabs::checkPageRequests(const QString &path, const QString &query, const QStringList &fields) {
    // The web page cache may fetch its own copy of a back-end page beside the view's load: every request
    // must be the page's.
    const QList<RecordedRequest> requests = m_app->backend().requests(path);
    // At least one request is required, so a tab that fetched nothing fails here and does not pass
    // the empty loop.
    QVERIFY(!requests.isEmpty());
    for (const RecordedRequest &request : requests) {
        if (fields.isEmpty()) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(QUrl::fromPercentEncoding(request.query.toUtf8()), query);
        } else {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(addressFields(request, m_app->backend()), fields);
            QVERIFY(request.signValid());
        }
    }
}

void TestMallTabs::tabsOpenTheirPages_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");      // the page's query, for a GET
    QTest::addColumn<QStringList>("fields"); // the page's fields, for a POST
    // Cart and orders share one path and differ only in locationtype (3 and 4); addresses are a
    // signed POST to another path that includes the account's region.
    QTest::newRow("cart") << 101 << "/mobile/usermanage.jsp"
                          << "locationtype=3&" + Identity << QStringList();
    QTest::newRow("orders") << 102 << "/mobile/usermanage.jsp"
                            << "locationtype=4&" + Identity << QStringList();
    QTest::newRow("addresses") << 103 << "/mt/pageView" << QString()
                               << QStringList{
                                      "locationtype=4",  "id=31",       "path=queryAddressAllMobileFirst",
                                      "flag=mobile",     "city=杭州市", "county=余杭区",
                                      "province=浙江省", "type=2"};
}

void TestMallTabs::tabsOpenTheirPages() {
    QFETCH(int, tag);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QStringList, fields);
    IntegralShopViewController *mall = showMall();
    openProductPage();
    if (QTest::currentTestFailed())
        return;
    // The spy is made before the click so a fast load finish cannot be missed.
    QSignalSpy finished(mall->webView(), &WebView::didFinishLoad);
    QTest::mouseClick(mall->tabButton(tag), Qt::LeftButton);
    // These checks run right after the click, while the page's 300 ms delay still holds the
    // loading HUD up and blocking touches.
    QCOMPARE(mall->title(), QString("积分商城"));
    QCOMPARE(mall->state(), int(IntegralShopViewController::ListState));
    QVERIFY(marks(tag));
    QCOMPARE(m_app->harness().hud().status, QString("加载中..."));
    QVERIFY(m_app->harness().hud().blocksTouches);

    // Once the load finishes, the HUD is gone and the web page stays in front of the hidden list.
    QVERIFY(finished.wait(15000));
    checkPageRequests(path, query, fields);
    QVERIFY(!m_app->harness().hud().showing);
    QVERIFY(mall->tableView()->isHidden());
    QVERIFY(marks(tag));
}

// Goes to the orders tab, counts the list requests so far, then checks that tab 100 shows the
// table again and asks for exactly one more list, starting at currentPage "1", which refills the
// two rows.
void TestMallTabs::firstTabShowsTheListAgain() {
    IntegralShopViewController *mall = showMall();
    QSignalSpy finished(mall->webView(), &WebView::didFinishLoad);
    QTest::mouseClick(mall->tabButton(102), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    QVERIFY(mall->tableView()->isHidden());
    const qsizetype lists = m_app->backend().requests("/mt/api/getNew10Productmb/").size();
    QTest::mouseClick(mall->tabButton(100), Qt::LeftButton);
    QVERIFY(marks(100));
    QVERIFY(!mall->tableView()->isHidden());
    QCOMPARE(m_app->harness().hud().status, QString("加载中..."));
    QTRY_COMPARE(m_app->backend().requests("/mt/api/getNew10Productmb/").size(), lists + 1);
    QCOMPARE(m_app->backend().requests("/mt/api/getNew10Productmb/").last().fields.value("currentPage"),
             QJsonValue("1"));
    QTRY_VERIFY(!m_app->harness().hud().showing);
    QCOMPARE(mall->tableView()->rowCount(), 2);
}

void TestMallTabs::pageCommandsOpenOrdersAndAddresses_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("order") << "order" << 102 << "/mobile/usermanage.jsp"
                           << "locationtype=4&" + Identity << QStringList();
    // From a page the address list is asked for without the account's region.
    QTest::newRow("address") << "address" << 103 << "/mt/pageView" << QString()
                             << QStringList{"locationtype=4", "id=31", "path=queryAddressAllMobileFirst",
                                            "flag=mobile"};
}

// Same flow as the tab test, but the order or address command comes from a link inside the product
// page.
void TestMallTabs::pageCommandsOpenOrdersAndAddresses() {
    QFETCH(QString, command);
    QFETCH(int, tag);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QStringList, fields);
    IntegralShopViewController *mall = showMall();
    openProductPage();
    if (QTest::currentTestFailed())
        return;
    // The balances' reply takes the HUD away too: here it never comes.
    m_app->backend().setReply("/mt/shop/getIntegralIOS", BackendReply::silence());
    QSignalSpy finished(mall->webView(), &WebView::didFinishLoad);
    click(command);
    // The click is asynchronous, so the tab marks are polled rather than read at once.
    QTRY_VERIFY(marks(tag));
    QCOMPARE(mall->title(), QString("积分商城"));
    QCOMPARE(m_app->harness().hud().status, QString("加载中..."));
    QVERIFY(m_app->harness().hud().showing);

    QVERIFY(finished.wait(15000));
    checkPageRequests(path, query, fields);
    QVERIFY(!m_app->harness().hud().showing);
    QVERIFY(mall->tableView()->isHidden());
    QVERIFY(marks(tag));
}

void TestMallTabs::listFailureShowsTheNetworkHud_data() {
    QTest::addColumn<bool>("loadMore");
    QTest::newRow("first page") << false;
    QTest::newRow("next page") << true;
}

// In the first-page case the list fails from launch. In the next-page case the first page loads
// its two rows, and only then does the list start failing before load-more is tapped.
void TestMallTabs::listFailureShowsTheNetworkHud() {
    QFETCH(bool, loadMore);
    if (!loadMore)
        m_app->backend().setReply("/mt/api/getNew10Productmb/", BackendReply::raw(500, "down"));
    // Silenced like in the command test, so the balances reply cannot hide the error HUD.
    m_app->backend().setReply("/mt/shop/getIntegralIOS", BackendReply::silence());
    AppHarness::freezeClock();
    // With the clock frozen and the scale at 1.0, the error HUD is reported as lasting its full 2
    // seconds.
    Clock::setScale(1.0); // the error HUD stays its full time, long enough to be seen
    m_mall = new IntegralShopViewController;
    m_app->harness().showOver(m_mall, "home");
    if (loadMore) {
        QTRY_COMPARE(m_mall->tableView()->rowCount(), 2);
        m_app->backend().setReply("/mt/api/getNew10Productmb/", BackendReply::raw(500, "down"));
        emit m_mall->tableView()->loadMoreCell()->tapped();
    }
    QTRY_COMPARE(m_app->harness().hud().status, QString("网络异常,请重试!"));
    QCOMPARE(m_app->harness().hud().mark, ProgressHUD::Mark::Error);
    QCOMPARE(AppHarness::hudSeconds(), 2.0);
    // A failed next page keeps the two rows already shown; a failed first page leaves none.
    QCOMPARE(m_mall->tableView()->rowCount(), loadMore ? 2 : 0);
}

void TestMallTabs::everyNavigationAsksForTheBalances() {
    // A page with a frame: the frame's navigation counts as one too.
    m_app->backend().setReply("/mobile/usermanage.jsp",
                              htmlPage("tab page<iframe src='/mobile/frame.html'></iframe>"));
    m_app->backend().setReply("/mobile/frame.html", htmlPage("frame"));
    IntegralShopViewController *mall = showMall();
    // Showing the mall asks for the balances once. Each later navigation posts refreshInteger and
    // asks again, which the observer counts.
    QTRY_COMPARE(m_app->backend().requests("/mt/shop/getIntegralIOS").size(), 1);
    int posts = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, "refreshInteger",
                                                    [&posts](const QVariant &) { ++posts; });

    openProductPage();
    if (QTest::currentTestFailed())
        return;
    // The product page load is one navigation: one post, and a second balances request.
    QCOMPARE(posts, 1);
    QTRY_COMPARE(m_app->backend().requests("/mt/shop/getIntegralIOS").size(), 2);

    // The command itself, then the orders page it opens and that page's frame.
    click("order");
    QTRY_VERIFY_WITH_TIMEOUT(!m_app->backend().requests("/mobile/frame.html").isEmpty(), 15000);
    // The command, the orders page and its frame make three more posts (4 in all) and three more
    // requests (5 in all); the 200 ms settle shows that no extra ones follow.
    QTRY_COMPARE(posts, 4);
    QTRY_COMPARE(m_app->backend().requests("/mt/shop/getIntegralIOS").size(), 5);
    AppHarness::settle(200);
    QCOMPARE(posts, 4);
    // The command opened its page inside the mall and did not push another screen.
    QCOMPARE(m_app->harness().topViewController(), mall);
}

// The test object runs through QTest::qExec with the command-line arguments, so single tests or
// data rows can be chosen there.
int main(int argc, char *argv[]) {
    prepareShellBeforeApplication();
    preparePointsBeforeApplication();
    QApplication application(argc, argv);
    TestMallTabs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_malltabs.moc"
