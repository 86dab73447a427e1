/*
 * Exercises SingleInstance, a lock on one data folder, both against a second object in the same
 * process and against the real client executable started as a child process. Each test makes its
 * own temporary data folder, takes the lock with tryLock() where it must hold it, and then checks
 * how a later claimant fares: refused and able to ask the holder to raise its window, or able to
 * take over a lock whose holder was killed.
 */
#include "app/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The child gets the temporary folder through VENORA_HOME and the offscreen platform so it needs
// no display; being parented to the caller, it is deleted with the test object.
QProcess *startClient(const QString &home, QObject *parent) {
    auto *client = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VENORA_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    client->setProcessEnvironment(env);
    client->start(QStringLiteral(VENORA_EXECUTABLE), {});
    return client;
}

// Maps every entry under the folder, recursively and hidden ones included, to its bytes. An entry
// that cannot be opened is recorded as "<folder>", so an entry appearing or vanishing also changes
// the map.
QMap<QString, QByteArray> contentsOf(const QString &folder) {
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        contents.insert(it.filePath(),
                        file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>"));
    }
    return contents;
}

} // namespace

// One client per data folder, with the real executable as the second (or first) client.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondClientLeavesTheFolderAlone() {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("Library/Preferences"));
        QFile defaults(home.filePath("Library/Preferences/defaults.json"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"isLogin":true,"userId":"77","username":"13800000007"})");
        defaults.close();

        // The snapshot is taken after the lock is held, so whatever tryLock() writes is in the
        // baseline and only the second client's doings would show.
        SingleInstance first(home.path());
        QVERIFY(first.tryLock());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        const QMap<QString, QByteArray> before = contentsOf(home.path());

        QProcess *second = startClient(home.path(), this);
        QVERIFY(second->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        // The second client must end by itself with status 2 and that message, and its start must
        // reach the holder as exactly one raiseRequested.
        QCOMPARE(second->exitCode(), 2);
        QVERIFY(second->readAllStandardError().contains("the client is already running"));
        QTRY_COMPARE(raised.size(), 1);
        QCOMPARE(contentsOf(home.path()), before);
    }

    void sameProcessCannotTakeTheFolderTwice() {
        QTemporaryDir home;
        SingleInstance first(home.path());
        QVERIFY(first.tryLock());
        SingleInstance second(home.path());
        QVERIFY(!second.tryLock());
        QVERIFY(second.askRunningInstanceToRaise());
    }

    // A client that was killed leaves its lock behind; the next one takes it over.
    void lockOfAClientThatIsGoneIsTakenOver() {
        QTemporaryDir home;
        QProcess *client = startClient(home.path(), this);
        QVERIFY(client->waitForStarted());
        // The database file appearing is the sign that the child has got far enough to hold the
        // lock before next tries it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath("Documents/venora.sqlite")), 20000);
        SingleInstance next(home.path());
        QVERIFY(!next.tryLock());
        ::kill(pid_t(client->processId()), SIGKILL);
        QVERIFY(client->waitForFinished());
        QVERIFY(QFile::exists(next.lockFilePath()));
        QVERIFY(next.tryLock());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
