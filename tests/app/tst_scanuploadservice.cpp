#include "app/ScanUploadService.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "store/CodeRecord.h"
#include "store/DatabaseUtil.h"
#include "store/DatabaseWorker.h"
#include "tests/support/backend/FakeBackend.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {
QJsonObject replyNaming(const QStringList &codes, const QString &result = "success") {
    QJsonArray list;
    for (const QString &code : codes)
        list.append(QJsonObject{{"barCode", code}, {"time", "2026-12-12"}});
    return QJsonObject{{"result", result}, {"msg", ""}, {"obj", QJsonObject{{"codes", list}}}};
}
} // namespace

class TestScanUploadService : public QObject {
    Q_OBJECT
private slots:
    void init() {
        AppPaths::setDataFolder(m_home.path());
        AppPaths::ensureCreated();
        QFile::remove(AppPaths::documents() + "/venora.sqlite");
        m_database.initDB();
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->listen());
        m_engine = std::make_unique<BaseEngine>(m_backend->hostWithPort());
        m_service = std::make_unique<ScanUploadService>(m_engine.get(), &m_worker);
        for (const auto &[user, code] : {std::pair{"7", "00000000000000000001"},
                                         {"7", "00000000000000000002"},
                                         {"8", "00000000000000000001"}})
            QCOMPARE(m_database.InsertCodeRecord(record(user, code)), 0);
    }

    void namedCodesByMode_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("firstOnly");
        QTest::addColumn<QStringList>("expected");
        const QStringList two{"00000000000000000001", "00000000000000000002"};
        QTest::newRow("single scan takes the first") << replyNaming(two) << true << two.mid(0, 1);
        QTest::newRow("upload takes all") << replyNaming(two) << false << two;
        QTest::newRow("fail names nothing") << replyNaming(two, "fail") << false << QStringList();
        QTest::newRow("no obj") << QJsonObject{{"result", "success"}} << false << QStringList();
    }
    void namedCodesByMode() {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, firstOnly);
        QFETCH(QStringList, expected);
        const auto mode = firstOnly ? ScanUploadService::MarkMode::FirstNamedCode
                                    : ScanUploadService::MarkMode::AllNamedCodes;
        QCOMPARE(ScanUploadService::namedCodes(reply, mode), expected);
    }

    void replyMarksOnlyTheSendersRecordsEvenWithoutTheScreen() {
        m_backend->setReply("/mt/s", FakeBackend::Reply::json(replyNaming({"00000000000000000001"})));
        bool screenHeard = false;
        {
            QObject screen;
            m_service->upload("/mt/s", {{"codes", QJsonArray()}}, ScanUploadService::MarkMode::FirstNamedCode,
                              "7", &screen, [&](const QJsonValue &) { screenHeard = true; });
        } // the screen goes before the reply comes
        QTRY_VERIFY(m_database.SearchCodeRecord(1, "7", "T1").size() == 1);
        QCOMPARE(m_database.SearchCodeRecord(1, "7", "T1").first().barCode, QString("00000000000000000001"));
        QCOMPARE(m_database.SearchCodeRecord(0, "8", "T1").size(),
                 1); // another account's record stays unsent
        QVERIFY(!screenHeard);
        QCOMPARE(m_backend->lastRequest().signVariant, RecordedRequest::SignVariant::LoginSuccess);
    }

    void failedRequestChangesNothing() {
        m_backend->setReply("/mt/s/", FakeBackend::Reply::raw(500, "oops"));
        int errors = 0;
        m_service->upload("/mt/s/", {}, ScanUploadService::MarkMode::AllNamedCodes, "7", this, {},
                          [&](const NetworkError &error) {
                              ++errors;
                              QCOMPARE(error.code, 500);
                          });
        QTRY_COMPARE(errors, 1);
        QCOMPARE(m_database.SearchCodeRecord(0, "7", "T1").size(), 2);
    }

    // A send holds the screen that asked for it (the user's back waits) from the call until the screen has
    // heard how it ended: through making the body, the request and the marking of the named codes, which
    // here waits for a database thread kept busy after the reply has come. An object under the screen asks
    // for it as the screen does; another screen is not held.
    void aSendHoldsItsScreenUntilItHasHeard_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("scan accepted") << "scan" << true;
        QTest::newRow("scan failed") << "scan" << false;
        QTest::newRow("upload accepted") << "upload" << true;
        QTest::newRow("upload failed") << "upload" << false;
    }
    void aSendHoldsItsScreenUntilItHasHeard() {
        QFETCH(QString, kind);
        QFETCH(bool, succeeds);
        const QString path = kind == "scan" ? "/mt/s" : "/mt/s/";
        m_backend->setReply(path, succeeds ? FakeBackend::Reply::json(replyNaming({"00000000000000000002"}))
                                           : FakeBackend::Reply::raw(503, "down"));
        QObject screen;
        auto *cell = new QObject(&screen);
        const QObject other;
        int heard = 0;
        const auto onReply = [&](const QJsonValue &) { ++heard; };
        const auto onError = [&](const NetworkError &) { ++heard; };
        if (kind == "scan")
            m_service->upload(path, {{"codes", QJsonArray()}}, ScanUploadService::MarkMode::FirstNamedCode,
                              "7", cell, onReply, onError);
        else
            m_service->uploadRecords(path, m_database.SearchCodeRecord(0, "7", "T1"), {{"userId", "7"}}, "7",
                                     &screen, onReply, onError);
        QVERIFY(m_service->hasChangesPending(&screen));
        QVERIFY(!m_service->hasChangesPending(&other));

        // The database thread is busy when the reply comes: the screen has not heard yet.
        // The semaphore is shared with the database thread, which may wake in acquire() only after this test
        // has let go of it and returned.
        const auto busy = std::make_shared<QSemaphore>();
        m_worker.run([busy](DatabaseUtil &) { busy->acquire(); });
        const auto letGo = qScopeGuard([busy] { busy->release(); });
        QTRY_COMPARE(m_backend->requests(path).size(), 1);
        QTRY_COMPARE(m_engine->runningRequests() + m_engine->queuedRequests(), 0);
        QCOMPARE(heard, succeeds ? 0 : 1); // a failure marks nothing: the screen hears of it at once
        QCOMPARE(m_service->hasChangesPending(&screen), succeeds);
        busy->release();
        QTRY_COMPARE(heard, 1);
        QVERIFY(!m_service->hasChangesPending(&screen));
        QCOMPARE(m_database.SearchCodeRecord(1, "7", "T1").size(), succeeds ? 1 : 0);
    }

private:
    static CodeRecord record(const QString &user, const QString &code) {
        CodeRecord r;
        r.userId = user;
        r.barCode = code;
        r.terminalCode = "T1";
        r.state = 0;
        r.time = QDate::currentDate().toString("yyyy-MM-dd");
        return r;
    }

    QTemporaryDir m_home;
    DatabaseUtil m_database;
    DatabaseWorker m_worker;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<BaseEngine> m_engine;
    std::unique_ptr<ScanUploadService> m_service;
};

QTEST_MAIN(TestScanUploadService)
#include "tst_scanuploadservice.moc"
