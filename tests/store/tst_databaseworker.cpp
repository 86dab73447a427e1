#include "core/AppPaths.h"
#include "store/DatabaseWorker.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

namespace {
CodeRecord scan(const QString &code) {
    CodeRecord record;
    record.userId = "7";
    record.barCode = code;
    record.terminalCode = "T1";
    record.state = 0;
    record.time = "2026-12-12";
    return record;
}
} // namespace

class TestDatabaseWorker : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(m_home.isValid());
        AppPaths::setDataFolder(m_home.path());
        AppPaths::ensureCreated();
        QFile::remove(DatabaseUtil().getDBfile());
        DatabaseUtil().initDB();
    }

    // Calls run one after the other on one thread that is not the UI thread, and their results reach the
    // context on the UI thread in the order the calls were made.
    void callsRunInOrderOffTheUiThread() {
        DatabaseWorker worker;
        QSet<QThread *> threads;
        QStringList delivered;
        QObject context;
        for (int i = 0; i < 20; ++i) {
            const QString code = QString("%1").arg(i, 20, 10, QChar('0'));
            auto inserted = worker.run([&threads, code](DatabaseUtil &database) {
                threads.insert(QThread::currentThread());
                return database.InsertCodeRecord(scan(code)) == 0 ? code : QString();
            });
            DatabaseWorker::then(inserted, &context, [&delivered](const QString &stored) {
                QCOMPARE(QThread::currentThread(), qApp->thread());
                delivered << stored;
            });
        }
        // A read made after the writes sees every one of them.
        auto read =
            worker.run([](DatabaseUtil &database) { return database.SearchCodeRecord(0, "7", "T1"); });
        int listed = -1;
        DatabaseWorker::then(read, &context,
                             [&listed](const QList<CodeRecord> &records) { listed = int(records.size()); });
        QTRY_COMPARE(listed, 20);
        QCOMPARE(threads.size(), 1);
        QVERIFY(!threads.contains(QThread::currentThread()));
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected << QString("%1").arg(i, 20, 10, QChar('0'));
        QCOMPARE(delivered, expected);
    }

    // A screen that has gone hears nothing of the calls it made; the calls still run.
    void resultIsDroppedWhenTheContextHasGone() {
        DatabaseWorker worker;
        bool heard = false;
        {
            QObject screen;
            auto stored = worker.run([](DatabaseUtil &database) {
                return database.InsertCodeRecord(scan("00000000000000000009"));
            });
            DatabaseWorker::then(stored, &screen, [&heard](int) { heard = true; });
        }
        worker.waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!heard);
        QCOMPARE(DatabaseUtil().SearchCodeRecord(0, "7", "T1").size(), 1);
    }

    // Another program holds the file: the UI thread makes its calls and goes on at once; the worker waits for
    // the lock, and a write made meanwhile lands once the file is let go.
    void lockedFileKeepsTheUiThreadFree() {
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(DatabaseUtil().getDBfile().toUtf8().constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        DatabaseWorker worker;
        QObject context;
        int counted = -2;
        auto count = worker.run([](DatabaseUtil &database) { return database.SearchuUreadMsgCount("138"); });
        DatabaseWorker::then(count, &context, [&counted](int result) { counted = result; });
        // The call came back before the worker, which waits out the busy timeout, could have an answer.
        QVERIFY(!count.isFinished());
        // The event loop turns while the worker waits.
        int turns = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&turns, &counted] {
            if (counted == -2)
                ++turns;
        });
        tick.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(counted != -2, 10000);
        QVERIFY(turns > 0);
        QVERIFY(counted <= 0); // the lock was not let go in time: no count

        auto stored = worker.run(
            [](DatabaseUtil &database) { return database.InsertCodeRecord(scan("00000000000000000010")); });
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        stored.waitForFinished();
        QCOMPARE(stored.result(), 0);
        QCOMPARE(DatabaseUtil().SearchCodeRecord(0, "7", "T1").size(), 1);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestDatabaseWorker)
#include "tst_databaseworker.moc"
