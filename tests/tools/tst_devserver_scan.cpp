/*
 * Starts the development back end through DevServerFixture and drives it with the client's own
 * engine. It checks that scans posted to "/mt/s" are named back and credited once, that "/mt/r"
 * lists recent processed records, and that the home page's distributor, licence and franchisee
 * checks answer as each account requires. init pins the clock, starts a new fixture and signs in
 * as account 10001 before every test; cleanup drops the fixture and the clock override, so no test
 * sees another's scans or choices. The private helpers build scan payloads, read the points
 * balance back and post signed forms through BlockingRequest.
 */
#include "DevServerFixture.h"

#include "app/ScanUploadService.h"
#include "core/Clock.h"
#include "net/BaseEngine.h"
#include "net/ParamCipher.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/BlockingRequest.h"
#include "ui/points/records/CodeRecordCell.h"
#include "ui/points/records/CodeRecordViewController.h"
#include "ui/shell/home/HomePageViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

// The development back end answers the scan road and the home page's checks in the shapes the screens read,
// through real HTTP and the client's own engine and reply readers.
class TestDevServerScan : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Two days into a year: the seven listed days cross the year's end.
        Clock::setNowFunction([] { return QDateTime(QDate(2025, 1, 2), QTime(10, 0)); });
        // A new fixture per test means credits, processed records and franchisee choices made in
        // one test do not reach the next; the options are handed to the harness as given.
        m_dev = std::make_unique<DevServerFixture>(AppHarness::Options{0.0, false});
        QVERIFY(m_dev->listening());
        // Account 10001 is also the userId every scan payload carries, so the scans and points
        // reads below act on the signed-in account.
        DevServerFixture::signInAs(10001, "13800000001");
    }

    void cleanup() {
        m_dev.reset();
        // An empty function undoes the fixed time set in init.
        Clock::setNowFunction({});
    }

    // Reads the balance through "/mt/r" around two identical uploads: the first must raise it, the
    // repeat must leave it exactly where the first left it, and both must still be named back.
    void scanIsNamedBackAndCreditedOnce() {
        const QString code = "81234567890123456781";
        const double before = integral();

        // FirstNamedCode reads the single code the reply names; one code was sent, so the list
        // must hold just that code.
        const QJsonObject first = post("/mt/s", scanFields({code}));
        QCOMPARE(ScanUploadService::namedCodes(first, ScanUploadService::MarkMode::FirstNamedCode),
                 QStringList{code});
        const double credited = integral();
        QVERIFY(credited > before);

        // A repeat is still taken (named), without points.
        const QJsonObject repeat = post("/mt/s", scanFields({code}));
        QCOMPARE(ScanUploadService::namedCodes(repeat, ScanUploadService::MarkMode::FirstNamedCode),
                 QStringList{code});
        QCOMPARE(integral(), credited);

        // Both show first among the processed records: the repeat as a warning.
        const QJsonArray records = processed().value("codes").toArray();
        // Records come newest first: index 0 is the repeat, flagged as not a success, and index 1
        // is the credited first scan.
        QCOMPARE(records.at(0).toObject().value("barCode").toString(), code);
        QVERIFY(!CodeRecordCell::isSuccess(records.at(0).toObject()));
        QVERIFY(CodeRecordCell::isSuccess(records.at(1).toObject()));
    }

    // Three 20-character codes and one 19-character code go up together; AllNamedCodes must return
    // exactly the three, in order, so the short code is dropped instead of failing the whole
    // upload.
    void uploadNamesEveryWellFormedCode() {
        const QStringList codes{"81234567890123456782", "81234567890123456783", "81234567890123456784"};
        // The path with a trailing slash is posted here and the one without it in the test above;
        // both take the same payload.
        const QJsonObject reply = post("/mt/s/", scanFields(codes + QStringList{"8123456789012345678"}));
        QCOMPARE(ScanUploadService::namedCodes(reply, ScanUploadService::MarkMode::AllNamedCodes), codes);

        // Twenty characters ending in a letter: with no well-formed code left, the whole reply is
        // "fail" with a message.
        const QJsonObject nothingWellFormed = post("/mt/s/", scanFields({"8123456789012345678X"}));
        QCOMPARE(nothingWellFormed.value("result").toString(), QString("fail"));
        QVERIFY(!nothingWellFormed.value("msg").toString().isEmpty());
    }

    void processedRecordsFillTheLastSevenDays() {
        const QJsonObject obj = processed();
        bool numeric = false;
        // The points total must read as a number through jsonText, however the server encodes it.
        CodeRecordCell::jsonText(obj.value("integral")).toDouble(&numeric);
        QVERIFY(numeric);

        // Each record's time is turned into a day by TurnDate and counted against the seven days
        // GetLastSevenDay gives for the pinned date; an empty day means the time was not
        // understood, and the failure prints it.
        const QStringList days = CodeRecordViewController::GetLastSevenDay();
        int listed = 0;
        int older = 0;
        bool warning = false;
        bool productLineHidden = false;
        for (const QJsonValue &entry : obj.value("codes").toArray()) {
            const QJsonObject record = entry.toObject();
            QCOMPARE(record.value("barCode").toString().size(), 20);
            QVERIFY(!record.value("msg").toString().isEmpty());
            const QString day = CodeRecordViewController::TurnDate(record.value("time").toString());
            QVERIFY2(!day.isEmpty(), qPrintable(record.value("time").toString()));
            days.contains(day) ? ++listed : ++older;
            warning |= !CodeRecordCell::isSuccess(record);
            productLineHidden |= CodeRecordCell::productLines(record).size() < 3;
        }
        // The list must hold at least five records inside the window and one outside, at least one
        // warning and at least one record with fewer than three product lines, so every branch of
        // the record cell gets data.
        QVERIFY(listed >= 5);
        QVERIFY(older >= 1);
        QVERIFY(warning);
        QVERIFY(productLineHidden);
    }

    void distributorPreCheck_data() {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("opensScan");
        // A reply with an empty "msg" lets the scan screen open; account 10002 has no distributor,
        // so its "msg" is filled and opensScan is false.
        QTest::newRow("distributor chosen") << qint64(10001) << "13800000001" << true;
        QTest::newRow("none chosen") << qint64(10002) << "13800000002" << false;
    }

    void distributorPreCheck() {
        QFETCH(qint64, userId);
        QFETCH(QString, phone);
        QFETCH(bool, opensScan);
        DevServerFixture::signInAs(userId, phone);
        // This endpoint takes its envelope in the "parma" form field instead of the default
        // "parm".
        const QJsonObject reply = post("/mt/api/franchisees", {{"userid", userId}}, "parma");
        QCOMPARE(reply.value("result").toString(), QString("success"));
        QCOMPARE(reply.value("msg").toString().isEmpty(), opensScan);
    }

    void licencePreCheck_data() {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<bool>("hasLicence");
        QTest::newRow("drugstore") << qint64(20001) << true;
        QTest::newRow("chain store") << qint64(20003) << true;
        QTest::newRow("details not complete") << qint64(20005) << false;
        QTest::newRow("shop assistant") << qint64(10001) << false;
    }

    void licencePreCheck() {
        QFETCH(qint64, userId);
        QFETCH(bool, hasLicence);
        // The rows carry only ids, so the phone to sign in with comes from the server's own
        // account data.
        DevServerFixture::signInAs(userId, m_dev->server().data().findById(userId)->phone);
        const QJsonObject reply = post("/mt/getShopInfo", {{"id", userId}});
        QCOMPARE(HomePageViewController::hasLicenceImage(reply.value("result")), hasLicence);
    }

    void franchiseeChoice() {
        // Account 20001 already has a distributor, so the list parsed from "msg" is empty; 20006
        // has none and gets "error" with at least two choices.
        DevServerFixture::signInAs(20001, "13800000011");
        QVERIFY(HomePageViewController::franchiseeList(
                    post("/mt/existShopFranchisees", {{"userid", 20001}}).value("msg"))
                    .isEmpty());

        DevServerFixture::signInAs(20006, "13800000016");
        const QJsonObject offer = post("/mt/existShopFranchisees", {{"userid", 20006}});
        QCOMPARE(offer.value("result").toString(), QString("error"));
        const QJsonArray choices = HomePageViewController::franchiseeList(offer.value("msg"));
        QVERIFY(choices.size() > 1);

        // One distributor refuses new terminals: the screen shows "msg" and offers the list again.
        const QJsonObject refusing = choices.last().toObject();
        const QJsonObject refused =
            post("/mt/changeFranchisees", {{"userid", 20006}, {"franchiseesId", refusing.value("id")}});
        QCOMPARE(refused.value("result").toString(), QString("fail"));
        QVERIFY(!refused.value("msg").toString().isEmpty());
        // Nothing was saved by the refusal, so the check still answers "error".
        QCOMPARE(post("/mt/existShopFranchisees", {{"userid", 20006}}).value("result").toString(),
                 QString("error"));

        // Choosing the first distributor succeeds; after that the check answers "success" and the
        // shop record carries that distributor's realname.
        const QJsonObject changed =
            post("/mt/changeFranchisees", {{"userid", 20006}, {"franchiseesId", choices.first()["id"]}});
        QCOMPARE(changed.value("result").toString(), QString("success"));
        QCOMPARE(post("/mt/existShopFranchisees", {{"userid", 20006}}).value("result").toString(),
                 QString("success"));
        // getShopInfo returns the shop as JSON text inside "result", so it is parsed a second time
        // to reach "realname".
        const QJsonObject shop =
            QJsonDocument::fromJson(
                post("/mt/getShopInfo", {{"id", 20006}}).value("result").toString().toUtf8())
                .object();
        QCOMPARE(shop.value("realname").toString(), choices.first()["realname"].toString());
    }

    void badSignatureFails_data() {
        QTest::addColumn<QString>("path");
        for (const char *path : {"/mt/s", "/mt/s/", "/mt/r", "/mt/api/franchisees", "/mt/getShopInfo",
                                 "/mt/existShopFranchisees", "/mt/changeFranchisees"})
            QTest::newRow(path) << QString(path);
    }
    // The envelope goes in the field the endpoint takes; only the signature is wrong.

    void badSignatureFails() {
        QFETCH(QString, path);
        // A correctly encrypted body, so a "fail" can only come from the text passed where the
        // signature header goes.
        const QString envelope = ParamCipher::AES128ParmEncryptWithKey(QStringLiteral("{\"userId\":10001}"));
        QJsonObject reply;
        bool done = false;
        const QString field = path == "/mt/api/franchisees" ? "parma" : "parm";
        m_dev->engine()->postSomethingToAES(
            path, {{field, envelope}}, QStringLiteral("not a header"), this,
            [&](const QJsonValue &value) {
                reply = value.toObject();
                done = true;
            },
            [&](const NetworkError &) { done = true; });
        // QTRY_VERIFY keeps the event loop running until a callback has set done, up to its
        // default timeout of five seconds.
        QTRY_VERIFY(done);
        QCOMPARE(reply.value("result").toString(), QString("fail"));
        QVERIFY(!reply.value("msg").toString().isEmpty());
    }

private:
    // Builds the scan upload for account 10001 at its store: every code is dated 2025-01-02, the
    // pinned today, and the collect and master codes go up as JSON null.
    static QJsonObject scanFields(const QStringList &codes) {
        QJsonArray list;
        for (const QString &code : codes)
            list.append(QJsonObject{{"barCode", code}, {"time", "2025-01-02"}});
        return {
            {"codes", list},          {"collect_code", QJsonValue::Null}, {"terminalCode", "ZD330106001"},
            {"unique_id", "u-10001"}, {"shop_uuid", "s-20001"},           {"master_code", QJsonValue::Null},
            {"userId", 10001},        {"storeLatitude", "30.278600"},     {"storeLongitude", "120.141800"}};
    }

    QJsonObject processed() {
        const QJsonObject reply = post("/mt/r", {{"userId", 10001}});
        // QCOMPARE returns from the enclosing function on a mismatch, which only compiles in a
        // void function; the lambda called at once gives it one, so a failure is recorded and the
        // "obj" part is still returned.
        [&] { QCOMPARE(reply.value("result").toString(), QString("success")); }();
        return reply.value("obj").toObject();
    }

    // Points are read back from the processed-records reply; text that is not a number gives 0.
    double integral() { return CodeRecordCell::jsonText(processed().value("integral")).toDouble(); }

    // Every post is signed as a logged-in client and waits for the engine's answer; formField
    // names the form field that carries the envelope.
    QJsonObject post(const QString &path, const QJsonObject &fields, const QString &formField = "parm") {
        return BlockingRequest::post(m_dev->engine(), path, fields, BaseEngine::SignVariant::LoginSuccess,
                                     formField);
    }

    std::unique_ptr<DevServerFixture> m_dev;
};

QTEST_MAIN(TestDevServerScan)
#include "tst_devserver_scan.moc"
