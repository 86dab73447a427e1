#include "DevServerFixture.h"

#include "net/BaseEngine.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/BlockingRequest.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// The development back end answers the points screens' lists in the shapes they read.
class TestDevServerPoints : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dev = std::make_unique<DevServerFixture>(AppHarness::Options{0.0, false});
        QVERIFY(m_dev->listening());
        DevServerFixture::signInAs(10001, "13800000001");
    }

    void cleanup() { m_dev.reset(); }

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
        QCOMPARE(post("/mt/integralChange", exchange).value("result").toString(), QString("fail"));
        // The development back end "sends" the code by printing it.
        static QString printed;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
                if (line.startsWith("SMS code for 13800000001: "))
                    printed = line.section(": ", 1);
            });
        const QJsonObject sms = post("/mt/integerSms", {{"mobile", "13800000001"}});
        qInstallMessageHandler(previous);
        QCOMPARE(sms.value("result").toString(), QString("success"));
        QCOMPARE(printed.size(), 6);
        QJsonObject withCode = exchange;
        withCode["validCode"] = printed;
        QCOMPARE(post("/mt/integralChange", withCode).value("result").toString(), QString("success"));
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
        const QJsonObject cancel{{"userId", "10001"},
                                 {"cashId", newest.value("cashId")},
                                 {"logId", newest.value("id")},
                                 {"orderCode", newest.value("orderCode")},
                                 {"exAllIntegral", newest.value("freezeAll")}};
        QCOMPARE(post("/mt/api/cancelConvert", cancel).value("msg").toString(), QString("success"));
        QCOMPARE(post("/mt/api/cancelConvert", cancel).value("msg").toString(), QString("fail"));
        QCOMPARE(available(), before);
    }

    void pointsDetailsComeInPagesOfTexts() {
        const QJsonObject first =
            post("/mt/api/shopIOS", {{"userId", "20001"}, {"currentPage", "1"}, {"showCount", "10"}});
        QCOMPARE(first.value("dataList").toArray().size(), 10);
        QVERIFY(first.value("dataList").toArray().at(0).isString());
        QVERIFY(first.value("totalPage").toInt() >= 2);
    }

    void aCollectionMovesPointsFromTheStoreToItsHeadquarters() {
        DevServerFixture::signInAs(20003, "13800000013");
        const QJsonObject before = post("/mt/api/getShopIntegral", {{"userid", "20003"}});
        const double storeDp = before.value("baseDpIntegral").toString().toDouble();
        const double headquartersDp = post("/mt/shop/getIntegralIOS", {{"userId", "20002"}})
                                          .value("baseDpIntegral")
                                          .toString()
                                          .toDouble();
        QVERIFY(storeDp >= 30);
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
        QCOMPARE(found.value("obj").toArray().size(), 1);
    }

private:
    QJsonObject post(const QString &path, const QJsonObject &fields) {
        return BlockingRequest::post(m_dev->engine(), path, fields, BaseEngine::SignVariant::LoginSuccess);
    }

    std::unique_ptr<DevServerFixture> m_dev;
};

QTEST_MAIN(TestDevServerPoints)
#include "tst_devserver_points.moc"
