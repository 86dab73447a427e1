#include "net/BaseEngine.h"
#include "net/SignHeader.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/BlockingRequest.h"
#include "tools/devserver/DevServer.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// The development back end answers the points screens' lists in the shapes they read.
class TestDevServerPoints : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_harness = std::make_unique<AppHarness>(AppHarness::Options{0.0, false});
        m_server = std::make_unique<DevServer>(AppConfig::current());
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        m_engine = std::make_unique<BaseEngine>(QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
        m_engine->setTimeoutMs(5000);
        signInAs(10001, "13800000001");
    }

    void cleanup() {
        SignHeader::setSessionProvider({});
        m_engine.reset();
        m_server.reset();
        m_harness.reset();
    }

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

private:
    void signInAs(qint64 userId, const QString &phone) {
        SignHeader::setSessionProvider(
            [userId, phone] { return qMakePair(QVariant(userId), QVariant(phone)); });
    }

    QJsonObject post(const QString &path, const QJsonObject &fields) {
        return BlockingRequest::post(m_engine.get(), path, fields, BaseEngine::SignVariant::LoginSuccess);
    }

    std::unique_ptr<AppHarness> m_harness;
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<BaseEngine> m_engine;
};

QTEST_MAIN(TestDevServerPoints)
#include "tst_devserver_points.moc"
