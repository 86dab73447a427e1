/*
 * Drives the development back end's points endpoints and checks the lists, balances and counters
 * that the points screens read from them. Most requests go through post as signed JSON. The mall
 * test instead uses browserGet and browserPost over a throwaway QNetworkAccessManager, and
 * finished turns those replies into page text. init builds a fresh fixture signed in as user 10001
 * before each test, and cleanup destroys it, so balances changed by one test do not carry into the
 * next. Tests that act for a store call signInAs again before their first request.
 */
#include "DevServerFixture.h"

#include "net/BaseEngine.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/BlockingRequest.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QtTest>

#include <array>
#include <memory>

// The development back end answers the points screens' lists in the shapes they read.
class TestDevServerPoints : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dev = std::make_unique<DevServerFixture>(AppHarness::Options{0.0, false});
        QVERIFY(m_dev->listening());
        // The signed-in identity is set before any request, because post always signs as logged
        // in.
        DevServerFixture::signInAs(10001, "13800000001");
    }

    void cleanup() { m_dev.reset(); }

    // Paging is checked from both ends. The first page holds exactly 10 rules, and the last page,
    // numbered from totalpage, must not be empty. A productsEnterprise filter must match every
    // returned row by substring, and a spec that no rule has gives an empty list with totalpage 0.
    void rulesComeInPagesAndHonourTheSearchedField() {
        const QJsonObject first = post("/mt/getMSCPLP", {{"userId", "10001"}, {"currentPage", "1"}});
        QCOMPARE(first.value("result").toString(), QString("success"));
        QCOMPARE(first.value("obj").toArray().size(), 10);
        const int pages = first.value("totalpage").toInt();
        QVERIFY(pages >= 3);
        const QJsonObject last =
            post("/mt/getMSCPLP", {{"userId", "10001"}, {"currentPage", QString::number(pages)}});
        QVERIFY(!last.value("obj").toArray().isEmpty());

        const QJsonObject search = post(
            "/mt/getMSCPLP", {{"userId", "10001"}, {"currentPage", "1"}, {"productsEnterprise", "民生"}});
        const QJsonArray found = search.value("obj").toArray();
        QVERIFY(!found.isEmpty());
        for (const QJsonValue &rule : found)
            QVERIFY(rule.toObject().value("productsEnterprise").toString().contains("民生"));
        const QJsonObject none =
            post("/mt/getMSCPLP", {{"userId", "10001"}, {"currentPage", "1"}, {"spec", "不存在的规格"}});
        QVERIFY(none.value("obj").toArray().isEmpty());
        QCOMPARE(none.value("totalpage").toInt(), 0);
    }

    void anExchangeNeedsTheSentCodeAndLowersTheBalance() {
        // availableIntegral comes back as a string, so it is parsed to a double; the later
        // whole-number comparisons against it are exact.
        const auto available = [this] {
            return post("/mt/person/getIntegralIOS", {{"userId", "10001"}})
                .value("availableIntegral")
                .toString()
                .toDouble();
        };
        const double before = available();
        QVERIFY(before >= 100);
        const QJsonObject exchange{{"userId", "10001"},       {"integral", "100"},
                                   {"logType", "0"},          {"shopCode", "s-20001"},
                                   {"mobile", "13800000001"}, {"validCode", "000000"}};
        // A code that was never sent is refused, so the balance is not touched yet.
        QCOMPARE(post("/mt/integralChange", exchange).value("result").toString(), QString("fail"));
        // The development back end "sends" the code by printing it.
        static QString printed;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
                // section(": ", 1) keeps everything after the first ": ", so a line ending in ":
                // 123456" yields "123456".
                if (line.startsWith("SMS code for 13800000001: "))
                    printed = line.section(": ", 1);
            });
        const QJsonObject sms = post("/mt/integerSms", {{"mobile", "13800000001"}});
        // The previous handler is restored right after this one request, before any check can
        // fail, so only this request's output is caught.
        qInstallMessageHandler(previous);
        QCOMPARE(sms.value("result").toString(), QString("success"));
        QCOMPARE(printed.size(), 6);
        QJsonObject withCode = exchange;
        withCode["validCode"] = printed;
        QCOMPARE(post("/mt/integralChange", withCode).value("result").toString(), QString("success"));
        // The balance drops by exactly the integral sent, here 100.
        QCOMPARE(available(), before - 100);

        // The new exchange heads the details of today, under review, and can be cancelled once.
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        const QJsonObject details =
            post("/mt/person/getExpenditureDetailsIOS", {{"userId", "10001"},
                                                         {"startTime", today + " 00:00:01"},
                                                         {"endTime", today + " 23:59:59"},
                                                         {"currentPage", "1"},
                                                         {"showCount", "10"}});
        const QJsonObject newest = details.value("dataList").toArray().at(0).toObject();
        QCOMPARE(newest.value("state").toString(), QString("0"));
        // The cancel request is built from the newest entry's fields: id becomes logId, and
        // freezeAll becomes exAllIntegral.
        const QJsonObject cancel{{"userId", "10001"},
                                 {"cashId", newest.value("cashId")},
                                 {"logId", newest.value("id")},
                                 {"orderCode", newest.value("orderCode")},
                                 {"exAllIntegral", newest.value("freezeAll")}};
        QCOMPARE(post("/mt/api/cancelConvert", cancel).value("msg").toString(), QString("success"));
        // Repeating the same cancel fails, and the balance ends back at before, so the points are
        // refunded only once.
        QCOMPARE(post("/mt/api/cancelConvert", cancel).value("msg").toString(), QString("fail"));
        QCOMPARE(available(), before);
    }

    void pointsDetailsComeInPagesOfTexts() {
        const QJsonObject first =
            post("/mt/api/shopIOS", {{"userId", "20001"}, {"currentPage", "1"}, {"showCount", "10"}});
        QCOMPARE(first.value("dataList").toArray().size(), 10);
        // The entries of dataList are plain strings, not objects.
        QVERIFY(first.value("dataList").toArray().at(0).isString());
        QVERIFY(first.value("totalPage").toInt() >= 2);
    }

    void aCollectionMovesPointsFromTheStoreToItsHeadquarters() {
        DevServerFixture::signInAs(20003, "13800000013");
        // The store's balance is read with a lowercase userid from getShopIntegral, and the
        // headquarters' balance with userId from shop/getIntegralIOS.
        const QJsonObject before = post("/mt/api/getShopIntegral", {{"userid", "20003"}});
        const double storeDp = before.value("baseDpIntegral").toString().toDouble();
        const double headquartersDp = post("/mt/shop/getIntegralIOS", {{"userId", "20002"}})
                                          .value("baseDpIntegral")
                                          .toString()
                                          .toDouble();
        QVERIFY(storeDp >= 30);
        // Moving 30 points takes them from the store and adds them to the headquarters; for
        // example, a store at 100 and headquarters at 500 become 70 and 530.
        QCOMPARE(post("/mt/api/insert", {{"userid", "20003"}, {"jifen", "0"}, {"dpjifen", "30"}})
                     .value("result")
                     .toString(),
                 QString("success"));
        QCOMPARE(post("/mt/api/getShopIntegral", {{"userid", "20003"}})
                     .value("baseDpIntegral")
                     .toString()
                     .toDouble(),
                 storeDp - 30);
        QCOMPARE(post("/mt/shop/getIntegralIOS", {{"userId", "20002"}})
                     .value("baseDpIntegral")
                     .toString()
                     .toDouble(),
                 headquartersDp + 30);
        // An amount far above the store's balance is refused.
        QCOMPARE(post("/mt/api/insert", {{"userid", "20003"}, {"jifen", "0"}, {"dpjifen", "1000000"}})
                     .value("result")
                     .toString(),
                 QString("fail"));

        // Both sides list it first; the headquarters' stores come in pages and can be searched.
        const QJsonObject sent = post("/mt/api/getListPage", {{"shopCode", "u-20003"}, {"currentPage", "1"}});
        QCOMPARE(sent.value("obj").toArray().at(0).toObject().value("dpIntegral").toString(),
                 QString("30.00"));
        const QJsonObject received =
            post("/mt/api/getListPage", {{"masterCode", "u-20002"}, {"currentPage", "1"}});
        QCOMPARE(received.value("obj").toArray().at(0).toObject().value("shopName").toString(),
                 QString("康宁医药连锁湖滨店"));
        const QJsonObject stores =
            post("/mt/api/getShopListPage", {{"shopCode", "u-20002"}, {"currentPage", "1"}});
        QCOMPARE(stores.value("obj").toArray().size(), 10);
        QVERIFY(stores.value("totalpage").toInt() >= 2);
        const QJsonObject found = post("/mt/api/getShopListPage",
                                       {{"shopCode", "u-20002"}, {"currentPage", "1"}, {"shopName", "湖滨"}});
        // Searching by a part of the store name narrows the list to exactly one store.
        QCOMPARE(found.value("obj").toArray().size(), 1);
    }

    // A mall order spends each gift's points from the balance the gift is marked with, and counts them as
    // exchanged of that kind (the points centre's 累计兑换积分); a short balance is not made up from the
    // other one, and a refused order spends and counts nothing.
    void aMallOrderIsChargedToTheBalanceOfItsGifts() {
        DevServerFixture::signInAs(20001, "13800000011");
        // Available and exchanged, single-product points first.
        using Figures = std::array<double, 4>;
        const auto figures = [this] {
            const QJsonObject reply = post("/mt/shop/getIntegralIOS", {{"userId", "20001"}});
            // The order of the four figures must match the structured binding below: single
            // available, non-single available, single exchanged, non-single exchanged.
            return Figures{reply.value("baseDpIntegral").toString().toDouble(),
                           reply.value("baseIntegral").toString().toDouble(),
                           reply.value("dpconvertAllIntegral").toString().toDouble(),
                           reply.value("convertAllIntegral").toString().toDouble()};
        };
        // The product page starts a session of the mall (a new browser, a new cart); the cart and the order
        // follow it.
        const auto order = [this](int gift) {
            // A new manager with its own cookie jar is a new browser, so each order starts a new
            // mall session and an empty cart. The jar is parented to the manager and goes with it.
            QNetworkAccessManager browser;
            browser.setCookieJar(new QNetworkCookieJar(&browser));
            browserGet(browser, QString("/mobile/usermanage2.jsp?locationtype=2&id=20001&url=%1/mt/mall/"
                                        "product/%2.html?2026-01-01")
                                    .arg(m_dev->server().backend().baseUrl())
                                    .arg(gift));
            browserPost(browser, "/mobile/cart/add", "gift=" + QByteArray::number(gift));
            const QString ended = browserPost(browser, "/mobile/order/create", QByteArray());
            // Both the create reply and the page that follows are joined, so callers can search
            // either one for the order's message.
            return ended + browserGet(browser, "/mobile/usermanage.jsp?locationtype=4&id=20001");
        };
        const auto [single, nonSingle, singleExchanged, nonSingleExchanged] = figures();
        QVERIFY(single >= 120 && nonSingle >= 980);
        // The two exchanged counters must differ, so that a mix-up between them would show in the
        // comparisons.
        QVERIFY(singleExchanged != nonSingleExchanged);

        order(1); // 保温杯, 120 single-product points
        QCOMPARE(figures(), (Figures{single - 120, nonSingle, singleExchanged + 120, nonSingleExchanged}));
        QVERIFY(order(2).contains("非单品积分 980")); // 电子血压计, 980 non-single-product points
        QCOMPARE(figures(),
                 (Figures{single - 120, nonSingle - 980, singleExchanged + 120, nonSingleExchanged + 980}));

        // The non-single-product balance is set straight in the server data; the next figures read
        // it back as 10.0.
        m_dev->server().data().balances[20001] = 10;
        // 80 points exceed the balance of 10, so the order is refused and every figure stays
        // unchanged.
        QVERIFY(order(12).contains("非单品积分不足")); // 老花镜, 80 non-single-product points
        QCOMPARE(figures(), (Figures{single - 120, 10.0, singleExchanged + 120, nonSingleExchanged + 980}));
        // The short non-single balance does not block a single-product gift: 30 more points come
        // off the single balance, for a total of 150.
        QVERIFY(order(9).contains("单品积分 30")); // 宣传海报一套, 30 single-product points
        QCOMPARE(figures(), (Figures{single - 150, 10.0, singleExchanged + 150, nonSingleExchanged + 980}));
    }

private:
    // The page a mall request ends on (redirects followed), as text.
    QString browserGet(QNetworkAccessManager &browser, const QString &path) {
        // The path is appended to the back end's base URL, and finished takes ownership of the
        // reply.
        return finished(browser.get(QNetworkRequest(QUrl(m_dev->server().backend().baseUrl() + path))));
    }
    QString browserPost(QNetworkAccessManager &browser, const QString &path, const QByteArray &form) {
        QNetworkRequest request(QUrl(m_dev->server().backend().baseUrl() + path));
        // The form body is sent URL-encoded, as in "gift=1".
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return finished(browser.post(request, form));
    }
    // The unique_ptr deletes the reply on both returns. After 5000 ms without finishing, the
    // result is an empty string, so the callers' contains checks fail instead of hanging.
    static QString finished(QNetworkReply *sent) {
        const std::unique_ptr<QNetworkReply> reply(sent);
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 5000))
            return QString();
        return QString::fromUtf8(reply->readAll());
    }

    QJsonObject post(const QString &path, const QJsonObject &fields) {
        // Every request in this test is signed with the LoginSuccess variant.
        return BlockingRequest::post(m_dev->engine(), path, fields, BaseEngine::SignVariant::LoginSuccess);
    }

    std::unique_ptr<DevServerFixture> m_dev;
};

QTEST_MAIN(TestDevServerPoints)
#include "tst_devserver_points.moc"
