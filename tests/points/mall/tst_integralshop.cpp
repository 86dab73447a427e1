/*
 * Tests the integral shop screen inside a launched app against a fake back end. The tests cover
 * its product list and paging, its balance requests, and the page commands that web pages send
 * through the integralshopclass scheme, including which pages are allowed to send them. Before
 * each test, init launches a fresh app, stores the user defaults that request fields and page
 * addresses are built from, and sets canned replies for the list, balance, product page, tab page
 * and start page. showMall pushes the screen and waits for its first page of records. click and
 * pageText drive and read the web view through scripts. Each test then checks requests recorded by
 * the back end, the stored defaults and the screen's state.
 */
#include "app/AppDelegate.h"
#include "core/AppState.h"
#include "net/BaseEngine.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "platform/web/BrowserCacheClearer.h"
#include "platform/web/WebView.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/points/PointsScenes.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/mall/IShopHomeCell.h"
#include "ui/points/mall/IntegralShopViewController.h"
#include "ui/points/mall/PageCommand.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/learning/LearnFieldViewController.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Wraps a body in a minimal HTML document, sent with status 200 and an HTML content type.
BackendReply html(const QString &body) {
    return BackendReply::raw(200, ("<html><body>" + body + "</body></html>").toUtf8(),
                             "text/html; charset=utf-8");
}

// Builds one list record: exchangePoint at the top and a nested product with name, list image
// path, page path and integralSwitch. The switch is 1 for a single product and 2 otherwise. The id
// shapes the paths; for example, id 1 gives "/img/1.png" and "/p/1.html".
QJsonObject product(int id, bool single, int points) {
    return QJsonObject{{"exchangePoint", points},
                       {"product", QJsonObject{{"productName", QStringLiteral("礼品%1").arg(id)},
                                               {"mobileListImg", QStringLiteral("/img/%1.png").arg(id)},
                                               {"mobileUrl", QStringLiteral("/p/%1.html").arg(id)},
                                               {"integralSwitch", single ? 1 : 2}}}};
}

} // namespace

class TestIntegralShop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageCommandParsing_data();
    void pageCommandParsing();
    void pageAddresses();
    void singleProductReadsTheSwitchAsANumber_data();
    void singleProductReadsTheSwitchAsANumber();
    void openingRequestsListAndBalances();
    void lastPageHidesTheLoadMoreRow();
    void productTitleFromTheStoredBalance_data();
    void productTitleFromTheStoredBalance();
    void commandsFromTheBackEndsPages();
    void commandFromAnotherOriginIsIgnored_data();
    void commandFromAnotherOriginIsIgnored();
    void commandFromASubFrameIsIgnored_data();
    void commandFromASubFrameIsIgnored();
    void backFromAProductReloadsTheList();
    void productImagesComeOnlyFromTheImageHost();
    void productPageShowsAfterTheLearningField();
    void pagesOpenedByAPageMarkTheirTab();
    void drippingListReplyEndsAtTheDeadline();

private:
    IntegralShopViewController *showMall();
    void click(const QString &elementId);
    QString pageText();

    std::unique_ptr<LaunchedApp> m_app;
    // Becomes null by itself if the screen is deleted.
    QPointer<IntegralShopViewController> m_mall;
};

void TestIntegralShop::initTestCase() {
    // Runs once, before all tests.
    LaunchedApp::assumeWiFi();
}

void TestIntegralShop::init() {
    m_app = std::make_unique<LaunchedApp>();
    QVERIFY(m_app->launch());
    // These values feed the identity text and the list request fields that later tests compare
    // against.
    UserDefaults::standard().setValues({{"userId", "9"},
                                        {"userType", "2"},
                                        {"type", "1"},
                                        {"county", "西湖区"},
                                        {"city", "杭州市"},
                                        {"province", "浙江省"},
                                        {"unique_id", "U9"},
                                        {"master_code", "M1"},
                                        {"collect_code", "C1"},
                                        {"shop_uuid", "S9"}});
    QJsonArray page;
    // Product 2 alone is not single (i != 2), with points 100, 200 and 300.
    for (int i = 1; i <= 3; ++i)
        page.append(product(i, i != 2, i * 100));
    // totalPage 1 leaves no load-more row unless a test sets another reply.
    m_app->backend().setReply("/mt/api/getNew10Productmb/",
                              BackendReply::json(QJsonObject{{"dataList", page}, {"totalPage", 1}}));
    m_app->backend().setReply(
        "/mt/shop/getIntegralIOS",
        BackendReply::json(
            QJsonObject{{"result", "success"}, {"baseDpIntegral", "800.00"}, {"baseIntegral", "120.00"}}));
    // A product page that reports the balance, shows it by script and offers the other commands.
    m_app->backend().setReply(
        "/mobile/usermanage2.jsp",
        html("<b id='score'>-</b><a id='score-cmd' href='integralshopclass:integralshopscore:750;"
             "document.getElementById(\"score\").textContent=\"750\"'>s</a>"
             "<a id='list' href='integralshopclass:shoppingcart:x;1'>l</a>"
             "<a id='cart' href='integralshopclass:shoppingcart:x;2'>c</a>"
             "<a id='order' href='integralshopclass:order:x'>o</a>"
             "<a id='address' href='integralshopclass:address:x'>a</a>"));
    m_app->backend().setReply("/mobile/usermanage.jsp", html("tab page"));
    m_app->backend().setReply("/mt/pageView", html("address page"));
}

void TestIntegralShop::cleanup() {
    m_app.reset();
}

IntegralShopViewController *TestIntegralShop::showMall() {
    // Named so that logged warnings carry the "mall" prefix the tests expect.
    m_mall = new IntegralShopViewController;
    m_mall->setObjectName("mall");
    m_app->harness().showOver(m_mall, "home");
    (void)QTest::qWaitFor([this] { return m_mall->paging()->count() > 0; }, 10000);
    return m_mall;
}

void TestIntegralShop::click(const QString &elementId) {
    // The script runs asynchronously, so callers follow a click with retried checks.
    m_mall->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click()").arg(elementId));
}

QString TestIntegralShop::pageText() {
    QString text;
    bool done = false;
    // toPlainText answers through a callback, so done marks its arrival. If it never comes within
    // 5 seconds, the text stays empty.
    m_mall->webView()->page()->toPlainText([&](const QString &plain) {
        text = plain;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 5000);
    return text;
}

void TestIntegralShop::pageCommandParsing_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("isCommand");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("values");
    // The name comes after the scheme, and the values after the second colon are split on ';'.
    QTest::newRow("score") << "integralshopclass:integralshopscore:12.5;show(12.5)" << true
                           << "integralshopscore" << QStringList{"12.5", "show(12.5)"};
    QTest::newRow("cart") << "integralshopclass:shoppingcart:x;2" << true << "shoppingcart"
                          << QStringList{"x", "2"};
    // Nothing after the last colon still yields one empty value.
    QTest::newRow("order") << "integralshopclass:order:" << true << "order" << QStringList{""};
    // Values end at the next colon, so "1;a:b" gives "1" and "a".
    QTest::newRow("another colon cuts the values") << "integralshopclass:integralshopscore:1;a:b" << true
                                                   << "integralshopscore" << QStringList{"1", "a"};
    // Splitting comes before percent-decoding, so the encoded ';' stays inside the script:
    // f("a;b").
    QTest::newRow("encoded script") << "integralshopclass:integralshopscore:5;f(%22a%3Bb%22)" << true
                                    << "integralshopscore" << QStringList{"5", "f(\"a;b\")"};
    // Fewer than three colon-separated parts is not a command.
    QTest::newRow("two parts") << "integralshopclass:order" << false << "" << QStringList{};
    QTest::newRow("other scheme") << "http://x.test:80/a" << false << "" << QStringList{};
}

void TestIntegralShop::pageCommandParsing() {
    QFETCH(QString, address);
    QFETCH(bool, isCommand);
    QFETCH(QString, name);
    QFETCH(QStringList, values);
    // Empty when the address is not a command.
    const std::optional<PageCommand> command = PageCommand::parse(address);
    QCOMPARE(bool(command), isCommand);
    if (command) {
        QCOMPARE(command->name, name);
        QCOMPARE(command->values, values);
    }
}

void TestIntegralShop::singleProductReadsTheSwitchAsANumber_data() {
    QTest::addColumn<QJsonValue>("integralSwitch");
    QTest::addColumn<bool>("single");
    QTest::newRow("1 as number") << QJsonValue(1) << true;
    QTest::newRow("1 as text") << QJsonValue("1") << true;
    // The switch is read as a number, so the text "1.0" also means single.
    QTest::newRow("1.0 as text") << QJsonValue("1.0") << true;
    QTest::newRow("2 as text") << QJsonValue("2") << false;
    QTest::newRow("0 as number") << QJsonValue(0) << false;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestIntegralShop::singleProductReadsTheSwitchAsANumber() {
    QFETCH(QJsonValue, integralSwitch);
    QFETCH(bool, single);
    QJsonObject inner{{"productName", "礼品7"}};
    if (!integralSwitch.isUndefined())
        inner.insert("integralSwitch", integralSwitch);
    // The switch is read from the nested product object.
    QCOMPARE(IShopHomeCell::isSingleProduct(QJsonObject{{"product", inner}}), single);
}

void TestIntegralShop::pageAddresses() {
    // With this set, the identity is expected to carry openEffect=1.
    UserDefaults::standard().setValue("Animation", true);
    const QString identity = IntegralShopViewController::identityText();
    // The user id goes as id, and the fields come in a fixed order ending with deviceType=ios.
    QCOMPARE(identity,
             QString("id=9&type=1&county=西湖区&city=杭州市&province=浙江省&collect_code=C1&unique_id=U9"
                     "&openEffect=1&shop_uuid=S9&master_code=M1&deviceType=ios"));
    const QString base = AppState::instance().webBaseUrl;
    // locationtype=2, then the identity, then url made of the image base and the product path,
    // with the given date after '?' in year-month-day form.
    QCOMPARE(IntegralShopViewController::productPageUrl("id=9", "/p/1.html", QDate(2026, 12, 1)).toString(),
             base + "/mobile/usermanage2.jsp?locationtype=2&id=9&url=" + AppState::instance().imageBaseUrl +
                 "/p/1.html?2026-12-01");
    // The tab page's locationtype is the number passed in.
    QCOMPARE(IntegralShopViewController::tabPageUrl("id=9", 3).toString(),
             base + "/mobile/usermanage.jsp?locationtype=3&id=9");
}

void TestIntegralShop::openingRequestsListAndBalances() {
    IntegralShopViewController *mall = showMall();
    QCOMPARE(mall->title(), QString("积分商城"));
    QCOMPARE(mall->tableView()->rowCount(), 3);
    const RecordedRequest list = m_app->backend().requests("/mt/api/getNew10Productmb/").first();
    // The list goes in a "param" envelope with the login-success signing; the balance request
    // below uses "parm".
    QCOMPARE(list.envelopeField, QString("param"));
    QCOMPARE(list.signVariant, RecordedRequest::SignVariant::LoginSuccess);
    // County is sent as countyId, and userId, userType, city and province are not sent. Page 1 and
    // showCount "10" come last.
    QCOMPARE(list.fields, (QJsonObject{{"type", "1"},
                                       {"master_code", "M1"},
                                       {"unique_id", "U9"},
                                       {"collect_code", "C1"},
                                       {"countyId", "西湖区"},
                                       {"currentPage", "1"},
                                       {"showCount", "10"}}));
    // The balance request finishes after the list, so the stored value is awaited.
    QTRY_COMPARE(UserDefaults::standard().value("baseDpIntegral"), QVariant("800.00"));
    QCOMPARE(m_app->backend().requests("/mt/shop/getIntegralIOS").first().envelopeField, QString("parm"));
    QCOMPARE(mall->selectedTab(), 100);
    // The selected tab's button is the darker red, and every other tab uses the lighter one.
    QCOMPARE(mall->tabButton(100)->property("backgroundColor").value<QColor>(), QColor(225, 20, 20));
    QCOMPARE(mall->tabButton(101)->property("backgroundColor").value<QColor>(), QColor(255, 64, 64));

    auto *single = qobject_cast<IShopHomeCell *>(mall->tableView()->rowAt(0));
    auto *other = qobject_cast<IShopHomeCell *>(mall->tableView()->rowAt(1));
    QCOMPARE(single->proNameLabel()->text(), QString("礼品1"));
    // Single products get their own points prefix and their sign image shown; other products have
    // the image hidden.
    QCOMPARE(single->integralLabel()->text(), QString("单品积分：100"));
    QCOMPARE(single->proSignLable()->text(), QString("赠品类型：单品"));
    QVERIFY(!single->proSignImage()->isHidden());
    QCOMPARE(other->proNameLabel()->text(), QString("礼品2"));
    QCOMPARE(other->integralLabel()->text(), QString("积分：200"));
    QCOMPARE(other->proSignLable()->text(), QString("赠品类型：非单品"));
    QVERIFY(other->proSignImage()->isHidden());

    // A null balance removes the key.
    m_app->backend().setReply(
        "/mt/shop/getIntegralIOS",
        BackendReply::json(QJsonObject{{"baseDpIntegral", QJsonValue::Null}, {"baseIntegral", "1"}}));
    // The notification makes the screen ask for the balance again.
    NotificationCenter::defaultCenter().post("refreshInteger");
    QTRY_VERIFY(!UserDefaults::standard().contains("baseDpIntegral"));
}

void TestIntegralShop::lastPageHidesTheLoadMoreRow() {
    m_app->backend().setReply(
        "/mt/api/getNew10Productmb/",
        BackendReply::json(QJsonObject{{"dataList", QJsonArray{product(1, true, 5)}}, {"totalPage", 2}}));
    IntegralShopViewController *mall = showMall();
    QVERIFY(mall->tableView()->isLoadMoreRowShown());
    mall->tableView()->loadMoreCell()->tapped();
    QTRY_COMPARE(m_app->backend().requests("/mt/api/getNew10Productmb/").size(), 2);
    QCOMPARE(m_app->backend().requests("/mt/api/getNew10Productmb/").last().fields.value("currentPage"),
             QJsonValue("2"));
    // Page 2 also brings one record, so 2 rows make up page 2 of 2 and the row goes.
    QTRY_COMPARE(mall->tableView()->rowCount(), 2);
    QVERIFY(!mall->tableView()->isLoadMoreRowShown());
}

void TestIntegralShop::productTitleFromTheStoredBalance_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("title");
    QTest::newRow("single, none stored") << 0 << ""
                                         << "单品积分:0.00";
    QTest::newRow("single") << 0 << "800.00"
                            << "单品积分:800.00";
    QTest::newRow("non-single, none stored") << 1 << ""
                                             << "积分:0.00";
}

void TestIntegralShop::productTitleFromTheStoredBalance() {
    QFETCH(int, row);
    QFETCH(QString, stored);
    QFETCH(QString, title);
    // The balance request never answers, so the value this test stores is not overwritten.
    m_app->backend().setReply("/mt/shop/getIntegralIOS", BackendReply::silence());
    IntegralShopViewController *mall = showMall();
    const QString key = row == 0 ? "baseDpIntegral" : "baseIntegral";
    // The empty case stores an invalid QVariant in place of a balance.
    UserDefaults::standard().setValue(key, stored.isEmpty() ? QVariant() : QVariant(stored));
    // Opening a product sets the title from the stored balance that matches the row's kind.
    mall->openProduct(row);
    QCOMPARE(mall->title(), title);
    QCOMPARE(mall->state(), int(IntegralShopViewController::ProductState));
}

void TestIntegralShop::commandsFromTheBackEndsPages() {
    IntegralShopViewController *mall = showMall();
    QSignalSpy finished(mall->webView(), &WebView::didFinishLoad);
    mall->openProduct(0);
    // Waits for the product page to finish loading.
    QVERIFY(finished.wait(15000));
    QTRY_VERIFY(mall->tableView()->isHidden());
    // The page, and the web page cache's own copy of it.
    QTRY_COMPARE(m_app->backend().requests("/mobile/usermanage2.jsp").size(), 2);

    // Score: the balance stored, the title back, the script run in the page, nothing loaded.
    const int pages = int(m_app->backend().requestCount());
    // Following the command stores its first value under "banlance", puts the mall title back and
    // runs the script after ';' in the page.
    click("score-cmd");
    QTRY_COMPARE(UserDefaults::standard().value("banlance"), QVariant("750"));
    QCOMPARE(mall->title(), QString("积分商城"));
    QTRY_VERIFY(pageText().startsWith("750"));

    // x;1 shows the list again without a request.
    const int lists = int(m_app->backend().requests("/mt/api/getNew10Productmb/").size());
    click("list");
    QTRY_VERIFY(!mall->tableView()->isHidden());
    QCOMPARE(mall->selectedTab(), 100);
    QCOMPARE(m_app->backend().requests("/mt/api/getNew10Productmb/").size(), lists);
    QVERIFY(m_app->backend().requests("/mobile/usermanage.jsp").isEmpty());

    // x;2 opens the cart page.
    click("cart");
    QTRY_VERIFY(!m_app->backend().requests("/mobile/usermanage.jsp").isEmpty());
    for (const RecordedRequest &page : m_app->backend().requests("/mobile/usermanage.jsp"))
        QCOMPARE(page.query.section('&', 0, 0), QString("locationtype=3"));
    QCOMPARE(mall->selectedTab(), 101);
    QTRY_VERIFY(mall->tableView()->isHidden());
    // The cart command loaded at least one page after the snapshot.
    QVERIFY(m_app->backend().requestCount() > pages);
}

void TestIntegralShop::commandFromAnotherOriginIsIgnored_data() {
    QTest::addColumn<QString>("sender");
    // The outside page sets its location to the command directly.
    QTest::newRow("outside page") << "outside";
    // The address asked for is the back end's, but the page that sends the command is still the outside one.
    QTest::newRow("outside page that first navigates to the back end") << "navigates first";
    // The outside page stays shown while the screen slowly loads a back-end page.
    QTest::newRow("outside page while the screen loads a back-end page") << "screen loads";
}

void TestIntegralShop::commandFromAnotherOriginIsIgnored() {
    QFETCH(QString, sender);
    // Another server on its own port, a different origin from the back end.
    FakeBackend elsewhere;
    QVERIFY(elsewhere.listen());
    // The 3-second delay keeps the outside page in place while a back-end load is under way.
    m_app->backend().setReply("/mobile/slow.jsp", html("slow back-end page").delayed(3000));
    // The quotes are escaped so the command can sit inside a single-quoted script string.
    const QString command = "integralshopclass:integralshopscore:7777;document.title=\\\"owned\\\"";
    const QString go = sender == "navigates first" ? QString("location.href='%1/mobile/slow.jsp';"
                                                             "setTimeout(function(){location.href='%2';},1);")
                                                         .arg(m_app->backend().baseUrl(), command)
                                                   : QString("location.href='%1';").arg(command);
    // A link over the whole page sends the command when clicked.
    const QString link = QString(command).replace("\\\"", "&quot;");
    elsewhere.setReply("/evil", html("<script>function go(){" + go + "}</script><a href='" + link +
                                     "' style='display:block;height:600px'>x</a>"));
    IntegralShopViewController *mall = showMall();
    QSignalSpy finished(mall->webView(), &WebView::didFinishLoad);
    mall->webView()->loadUrl(QUrl(elsewhere.baseUrl() + "/evil"));
    QVERIFY(finished.wait(15000));
    if (sender == "screen loads") {
        // Waits until the back end has the request; the delayed reply keeps the outside page shown
        // meanwhile.
        mall->webView()->loadUrl(QUrl(m_app->backend().baseUrl() + "/mobile/slow.jsp"));
        QTRY_VERIFY(!m_app->backend().requests("/mobile/slow.jsp").isEmpty());
    }
    // The warning is required: the test fails if the screen does not log it.
    QTest::ignoreMessage(QtWarningMsg, "mall: a page command from outside the back end's pages was ignored");
    if (sender == "screen loads") // the browser takes a page's navigation then only from a person's click
        QTest::mouseClick(mall->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
    else
        mall->webView()->page()->runJavaScript("go()");
    // Gives any command time to be handled before checking that none was.
    QTest::qWait(800);
    // Neither the balance was stored nor the command's script run.
    QVERIFY(!UserDefaults::standard().contains("banlance"));
    QVERIFY(mall->webView()->title() != "owned");
}

void TestIntegralShop::commandFromASubFrameIsIgnored_data() {
    QTest::addColumn<bool>("frameOfTheBackEnd");
    QTest::newRow("a frame of another origin") << false;
    QTest::newRow("a frame of the back end") << true;
}

// A back-end page shows a frame that sends a command as soon as it has loaded: only the page itself may.
void TestIntegralShop::commandFromASubFrameIsIgnored() {
    QFETCH(bool, frameOfTheBackEnd);
    FakeBackend elsewhere;
    QVERIFY(elsewhere.listen());
    // The frame sends the command by script as soon as it loads.
    const BackendReply frame =
        html("<script>location.href='integralshopclass:integralshopscore:7777;document.title=\\\"owned\\\"';"
             "</script>");
    elsewhere.setReply("/frame", frame);
    m_app->backend().setReply("/mobile/frame.jsp", frame);
    // The same frame page is served from both origins; the data row picks which one is used.
    const QString frameUrl =
        frameOfTheBackEnd ? m_app->backend().baseUrl() + "/mobile/frame.jsp" : elsewhere.baseUrl() + "/frame";
    // The outer page is a back-end page whose only content is the frame.
    m_app->backend().setReply("/mobile/framed.jsp", html("<iframe src='" + frameUrl + "'></iframe>"));
    IntegralShopViewController *mall = showMall();
    QSignalSpy finished(mall->webView(), &WebView::didFinishLoad);
    // The warning is expected from both origins, so only the top page of the back end may send
    // commands.
    QTest::ignoreMessage(QtWarningMsg, "mall: a page command from outside the back end's pages was ignored");
    mall->webView()->loadUrl(QUrl(m_app->backend().baseUrl() + "/mobile/framed.jsp"));
    QVERIFY(finished.wait(15000));
    QTest::qWait(800);
    QVERIFY(!UserDefaults::standard().contains("banlance"));
    QVERIFY(mall->webView()->title() != "owned");
}

void TestIntegralShop::backFromAProductReloadsTheList() {
    IntegralShopViewController *mall = showMall();
    // Row 1 is the non-single product.
    mall->openProduct(1);
    const int lists = int(m_app->backend().requests("/mt/api/getNew10Productmb/").size());
    // Back from a product restores the list state, the mall title and tab 100, and asks page 1
    // again.
    mall->IntegralShopBackAction();
    QCOMPARE(mall->state(), int(IntegralShopViewController::ListState));
    QCOMPARE(mall->title(), QString("积分商城"));
    QCOMPARE(mall->selectedTab(), 100);
    QTRY_COMPARE(m_app->backend().requests("/mt/api/getNew10Productmb/").size(), lists + 1);
    QCOMPARE(m_app->backend().requests("/mt/api/getNew10Productmb/").last().fields.value("currentPage"),
             QJsonValue("1"));
    // From the list, back leaves the mall.
    mall->IntegralShopBackAction();
    // The second back pops the mall, leaving the home screen on top.
    QTRY_COMPARE(m_app->harness().topViewController()->objectName(), QString("home"));
}

void TestIntegralShop::productImagesComeOnlyFromTheImageHost() {
    FakeBackend elsewhere;
    QVERIFY(elsewhere.listen());
    // The other server's port, taken from its host and port.
    const QString port = elsewhere.hostWithPort().section(':', 1);
    QJsonObject tracked = product(4, true, 400);
    QJsonObject inner = tracked.value("product").toObject();
    // Appended as text to a base address, the '@' would turn the host before it into user info and
    // send the fetch to the other server.
    inner.insert("mobileListImg", "@127.0.0.1:" + port + "/tracker.png");
    tracked.insert("product", inner);
    QJsonObject schemeLess = product(5, false, 500);
    inner = schemeLess.value("product").toObject();
    // A scheme-relative path names another host on its own.
    inner.insert("mobileListImg", "//127.0.0.1:" + port + "/other.png");
    schemeLess.insert("product", inner);
    m_app->backend().setReply(
        "/mt/api/getNew10Productmb/",
        BackendReply::json(QJsonObject{{"dataList", QJsonArray{tracked, schemeLess, product(6, true, 600)}},
                                       {"totalPage", 1}}));
    showMall();
    // The guarded path is fetched from the back end; the others from nowhere.
    QTRY_COMPARE(m_app->backend().requests("/img/6.png").size(), 1);
    QTest::qWait(300);
    // After a short wait the other server has had no request at all.
    QCOMPARE(elsewhere.requestCount(), 0);
}

void TestIntegralShop::productPageShowsAfterTheLearningField() {
    // The road a user took: the learning field first, back home, then the mall and its gifts.
    m_app->backend().setReply("/mt/pageView", html("learning start page"));
    auto *learn = new LearnFieldViewController;
    learn->setObjectName("learn");
    m_app->harness().showOver(learn, "home");
    QSignalSpy learnLoaded(learn->webView(), &WebView::didFinishLoad);
    QVERIFY(learnLoaded.wait(15000));
    // Pops without animation back to home.
    m_app->harness().navigationController()->popViewController(false);
    QTRY_COMPARE(m_app->harness().topName(), QString("home"));

    m_app->backend().setReply("/mobile/usermanage2.jsp", html("<h1 id='name'>product page</h1>"));
    m_mall = new IntegralShopViewController;
    m_mall->setObjectName("mall");
    // Pushed straight onto the navigation stack, where showMall would use showOver.
    m_app->harness().navigationController()->pushViewController(m_mall, false);
    QTRY_VERIFY(m_mall->paging()->count() > 0);
    // Opens row 0, row 2 and then row 0 again, going back to the list between them.
    for (int row : {0, 2, 0}) {
        QSignalSpy finished(m_mall->webView(), &WebView::didFinishLoad);
        QTRY_VERIFY(m_mall->tableView()->rowAt(row));
        // A real mouse click on the row opens the product.
        QTest::mouseClick(m_mall->tableView()->rowAt(row), Qt::LeftButton);
        QCOMPARE(m_mall->state(), int(IntegralShopViewController::ProductState));
        QVERIFY(finished.wait(15000));
        // The load's first argument reports that it succeeded.
        QCOMPARE(finished.last().first().toBool(), true);
        QTRY_VERIFY(m_mall->tableView()->isHidden());
        QTRY_COMPARE(pageText().trimmed(), QString("product page"));
        m_mall->IntegralShopBackAction();
        QTRY_VERIFY(!m_mall->tableView()->isHidden());
    }
}

void TestIntegralShop::pagesOpenedByAPageMarkTheirTab() {
    // The back end's forms answer with a redirect to the cart or the orders page, as a shop does.
    const auto seeOther = [this](const QString &page) {
        // Builds a 303 reply whose Location header points at a back-end page.
        BackendReply reply = BackendReply::raw(303, QByteArray(), "text/html");
        reply.extraHeaders.append({"Location", (m_app->backend().baseUrl() + page).toUtf8()});
        return reply;
    };
    m_app->backend().setReply(
        "/mobile/usermanage2.jsp",
        html("<form method='post' action='/mobile/cart/add'><input type='hidden' "
             "name='gift' value='1'><button id='add' type='submit'>add</button></form>"));
    // Adding to the cart lands on tab page locationtype 3; creating an order lands on locationtype
    // 4.
    m_app->backend().setReply("/mobile/cart/add", seeOther("/mobile/usermanage.jsp?locationtype=3&id=9"));
    m_app->backend().setReply("/mobile/order/create", seeOther("/mobile/usermanage.jsp?locationtype=4&id=9"));
    // The tab page answers by query: locationtype 3 offers the order form, anything else shows
    // "orders".
    m_app->backend().setHandler("/mobile/usermanage.jsp", [](const RecordedRequest &request) {
        return request.query.startsWith("locationtype=3")
                   ? html("<form method='post' action='/mobile/order/create'>"
                          "<button id='order' type='submit'>order</button></form>")
                   : html("orders");
    });
    IntegralShopViewController *mall = showMall();
    // True only when the given tab of 100 to 103 has the selected color, every other tab the idle
    // one, and it is the selected tab.
    const auto shows = [mall](int tag) {
        for (int other = 100; other <= 103; ++other) {
            const QColor expected = other == tag ? QColor(225, 20, 20) : QColor(255, 64, 64);
            if (mall->tabButton(other)->property("backgroundColor").value<QColor>() != expected)
                return false;
        }
        return mall->selectedTab() == tag;
    };
    QSignalSpy finished(mall->webView(), &WebView::didFinishLoad);
    mall->openProduct(0);
    QVERIFY(finished.wait(15000));
    // The product page keeps tab 100 marked.
    QVERIFY(shows(100));

    // A user reads the page before tapping: by then the caches its load emptied are settled.
    QTRY_VERIFY(!BrowserCacheClearer::instance().isClearing());
    finished.clear();
    click("add");
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && pageText().trimmed() == "order", 15000);
    // Landing on locationtype 3 marks tab 101.
    QTRY_VERIFY(shows(101));

    QTRY_VERIFY(!BrowserCacheClearer::instance().isClearing());
    click("order");
    QTRY_VERIFY_WITH_TIMEOUT(pageText().trimmed() == "orders", 15000);
    // Landing on locationtype 4 marks tab 102.
    QTRY_VERIFY(shows(102));

    // A page of another site does not move the mark.
    FakeBackend elsewhere;
    QVERIFY(elsewhere.listen());
    elsewhere.setReply("/mobile/usermanage.jsp", html("lookalike"));
    // Same path and query as the cart page, but served from another origin.
    mall->webView()->loadUrl(QUrl(elsewhere.baseUrl() + "/mobile/usermanage.jsp?locationtype=3"));
    QTRY_VERIFY_WITH_TIMEOUT(pageText().trimmed() == "lookalike", 15000);
    QVERIFY(shows(102));
}

void TestIntegralShop::drippingListReplyEndsAtTheDeadline() {
    // A byte every 100 ms: the time-out of silence never runs out, the deadline does, and the touch-blocking
    // HUD goes with the failure.
    QJsonArray page;
    for (int i = 1; i <= 3; ++i)
        page.append(product(i, true, i));
    m_app->backend().setReply(
        "/mt/api/getNew10Productmb/",
        BackendReply::json(QJsonObject{{"dataList", page}, {"totalPage", 1}}).trickled(100));
    // The balance request never answers, so only the list request can end.
    m_app->backend().setReply("/mt/shop/getIntegralIOS", BackendReply::silence());
    BaseEngine *engine = AppDelegate::sharedEngine();
    // The 2500 ms silence time-out is longer than the 1500 ms deadline, so the deadline ends the
    // request.
    engine->setTimeoutMs(2500);
    engine->setDeadlineMs(1500);
    m_mall = new IntegralShopViewController;
    m_app->harness().showOver(m_mall, "home");
    QSignalSpy failed(m_mall->paging(), &PagingController::failed);
    // The first page loads under a HUD that blocks touches.
    QVERIFY(m_app->harness().hud().showing);
    QVERIFY(m_app->harness().hud().blocksTouches);
    QTest::qWait(1000);
    // At 1000 ms, still before the deadline, touches remain blocked.
    QVERIFY(m_app->harness().hud().blocksTouches);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 4000);
    // After the failure the HUD is gone or no longer blocks touches.
    QVERIFY(!m_app->harness().hud().showing || !m_app->harness().hud().blocksTouches);
    // Nothing from the partly received reply is kept.
    QCOMPARE(m_mall->paging()->count(), 0);
}

int main(int argc, char *argv[]) {
    // These preparations run before the QApplication exists, which is why this file has its own
    // main.
    prepareShellBeforeApplication();
    preparePointsBeforeApplication();
    QApplication application(argc, argv);
    TestIntegralShop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_integralshop.moc"
