#include "core/AppPaths.h"
#include "core/Clock.h"
#include "store/DatabaseUtil.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const QString User = QStringLiteral("77");
const QString Terminal = QStringLiteral("T1");

// The damaged files moved aside (without the write-ahead log and index files that go with them).
QStringList damagedFiles() {
    QStringList files = QDir(AppPaths::documents()).entryList({"venora.sqlite.damaged-*"}, QDir::Files);
    files.removeIf([](const QString &name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
    return files;
}
constexpr int Unsent = 3000;

QString code(int i) {
    return QStringLiteral("1%1").arg(i, 19, 10, QLatin1Char('0'));
}

// A set-up file with `Unsent` unsent records, 20 sent ones and a message.
void fillDatabase(const QString &path) {
    DatabaseUtil database;
    database.initDB();
    SqliteConnection db(path);
    db.exec("begin");
    for (int i = 0; i < Unsent + 20; ++i) {
        SqliteStatement insert(
            db, "insert into CodeRecord(userId,barCode,terminalCode,state,time) values (?,?,?,?,?)");
        insert.bind(1, User)
            .bind(2, code(i))
            .bind(3, Terminal)
            .bind(4, i < Unsent ? 0 : 1)
            .bind(5, "2026-12-10");
        insert.step();
    }
    db.exec("commit");
    OfMessage message;
    message.msgtitle = QStringLiteral("通知");
    message.type = 1;
    message.username = User;
    database.InsertMsg(message);
}

void damage(const QString &path, const QString &kind) {
    QFile file(path);
    if (kind == "truncated") {
        QVERIFY(file.resize(file.size() / 2));
    } else if (kind == "zero-filled") {
        const qint64 size = file.size();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, '\0'));
    } else if (kind == "foreign") {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\x89PNG\r\n\x1a\n this is a picture, not a database");
    } else if (kind == "scrambled pages") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        for (qint64 at = size / 2; at + 4096 <= size; at += 3 * 4096) {
            file.seek(at);
            file.write(QByteArray(4096, '\x5a'));
        }
    } else {
        SqliteConnection db(path);
        QVERIFY(db.exec(("drop table " + kind.mid(5)).toUtf8().constData()));
    }
}

// The second process of the lock tests: holds the file with an exclusive lock, says "held", and lets go
// after `holdMs` (or, when negative, once its standard input closes).
int holdLocked(const char *path, int holdMs) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    if (holdMs >= 0)
        QThread::msleep(holdMs);
    else
        while (std::getchar() != EOF) {
        }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// 49 messages beside the one of fillDatabase(), each with its own title.
void addMessages(DatabaseUtil &database) {
    for (int i = 1; i < 50; ++i) {
        OfMessage message;
        message.msgtitle = QStringLiteral("通知%1").arg(i);
        message.content = QStringLiteral("内容%1").arg(i);
        message.type = 1 + i % 3;
        message.username = User;
        database.InsertMsg(message);
    }
}

QStringList messageTitles(DatabaseUtil &database) {
    QStringList titles;
    for (int type = 1; type <= 3; ++type) {
        for (const OfMessage &message : database.SearchMsgWithType(type, User))
            titles << message.msgtitle + "/" + message.content;
    }
    titles.sort();
    return titles;
}

QStringList logged;
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &message) {
    logged << message;
}

} // namespace

class TestDatabaseRecovery : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        AppPaths::setDataFolder(m_home->path());
        AppPaths::ensureCreated();
        Clock::setNowFunction([] { return QDateTime(QDate(2026, 12, 13), QTime(0, 5, 9)); });
    }
    void cleanup() {
        Clock::setNowFunction({});
        AppPaths::setDataFolder(QString());
    }

    void launchRecoversTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("movedAside");
        QTest::addColumn<bool>("allUnsentKept");
        QTest::newRow("sound file") << "none" << false << true;
        QTest::newRow("truncated") << "truncated" << true << false;
        QTest::newRow("zero-filled") << "zero-filled" << true << false;
        QTest::newRow("foreign file") << "foreign" << true << false;
        QTest::newRow("scrambled pages") << "scrambled pages" << true << false;
        QTest::newRow("scan table dropped") << "drop CodeRecord" << false << false;
        QTest::newRow("message table dropped") << "drop ofmessage" << false << true;
        QTest::newRow("version table dropped") << "drop v_info" << false << true;
    }
    void launchRecoversTheFile() {
        QFETCH(QString, kind);
        QFETCH(bool, movedAside);
        QFETCH(bool, allUnsentKept);
        DatabaseUtil database;
        const QString path = database.getDBfile();
        fillDatabase(path);
        if (kind != "none")
            damage(path, kind);
        const QByteArray damagedBytes = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        database.initDB();

        // The damaged file is kept whole beside the new one, named with the time.
        const QStringList aside = damagedFiles();
        QCOMPARE(aside.size(), movedAside ? 1 : 0);
        if (movedAside) {
            QCOMPARE(aside.first(), QStringLiteral("venora.sqlite.damaged-20261213-000509"));
            QFile kept(AppPaths::documents() + "/" + aside.first());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), damagedBytes);
        }

        // Scanning and messages work again, and what could be read of the unsent records is there, unchanged.
        CodeRecord fresh;
        fresh.userId = User;
        fresh.barCode = QStringLiteral("99999999999999999999");
        fresh.terminalCode = Terminal;
        fresh.time = QStringLiteral("2026-12-13");
        QCOMPARE(database.InsertCodeRecord(fresh), 0);
        OfMessage message;
        message.type = 2;
        message.username = User;
        database.InsertMsg(message);
        QCOMPARE(database.SearchuUreadMsgCount(User, 2), 1);

        const QList<CodeRecord> unsent = database.SearchCodeRecord(0, User, Terminal);
        const int carried = int(unsent.size()) - 1;
        if (allUnsentKept)
            QCOMPARE(carried, Unsent);
        else
            QVERIFY(carried <= Unsent);
        if (kind == "truncated" || kind == "scrambled pages")
            QVERIFY2(carried > 0, "records before the damage are readable");
        for (int i = 0; i < carried; ++i) {
            QVERIFY(unsent[i].barCode.startsWith('1'));
            QCOMPARE(unsent[i].state, 0);
            QCOMPARE(unsent[i].time, QStringLiteral("2026-12-10"));
        }

        // A second launch finds a sound file and changes nothing.
        database.initDB();
        QCOMPARE(damagedFiles(), aside);
        QCOMPARE(database.SearchCodeRecord(0, User, Terminal).size(), unsent.size());
    }

    // A file another program or connection holds locked is not a damaged one: it is waited for and, while
    // still locked, kept as it is with every unsent scan and message, and nothing is set up.
    void lockedFileIsWaitedForAndKept_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("holdMs"); // negative: until the test lets go
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("stillLocked");
        QTest::newRow("another process") << "process" << -1 << 0.1 << true;
        QTest::newRow("another connection") << "connection" << -1 << 0.1 << true;
        QTest::newRow("let go during the wait") << "process" << 300 << 1.0 << false;
    }
    void lockedFileIsWaitedForAndKept() {
        QFETCH(QString, holder);
        QFETCH(int, holdMs);
        QFETCH(double, scale);
        QFETCH(bool, stillLocked);
        DatabaseUtil database;
        const QString path = database.getDBfile();
        fillDatabase(path);
        addMessages(database);
        const QList<CodeRecord> unsentBefore = database.SearchCodeRecord(0, User, Terminal);
        const QStringList messagesBefore = messageTitles(database);
        QCOMPARE(unsentBefore.size(), Unsent);
        QCOMPARE(messagesBefore.size(), 50);

        QProcess process;
        sqlite3 *connection = nullptr;
        const auto letGo = qScopeGuard([&] {
            process.closeWriteChannel();
            process.waitForFinished();
            sqlite3_close(connection);
        });
        if (holder == "process") {
            process.start(QCoreApplication::applicationFilePath(),
                          {"--hold-locked", path, QString::number(holdMs)});
            QVERIFY(process.waitForReadyRead(10000));
            QCOMPARE(process.readAll(), QByteArray("held\n"));
        } else {
            QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(connection, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
        }

        Clock::setScale(scale);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(1.0); });
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
        const bool ready = database.initDB();
        qInstallMessageHandler(previous);

        QCOMPARE(ready, !stillLocked);
        QCOMPARE(damagedFiles(), QStringList());
        QVERIFY(QFile::exists(path));
        const QStringList told = logged.filter("locked");
        QCOMPARE(told.size(), stillLocked ? 1 : 0);
        for (const QString &line : logged) {
            QVERIFY2(!line.contains("damaged"), qPrintable(line));
            QVERIFY(line.size() < 200);
        }

        process.closeWriteChannel();
        QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(10000));
        sqlite3_close(std::exchange(connection, nullptr));
        const QList<CodeRecord> unsentAfter = database.SearchCodeRecord(0, User, Terminal);
        QCOMPARE(unsentAfter.size(), Unsent);
        for (int i = 0; i < Unsent; ++i) {
            QCOMPARE(unsentAfter[i].barCode, unsentBefore[i].barCode);
            QCOMPARE(unsentAfter[i].time, unsentBefore[i].time);
        }
        QCOMPARE(messageTitles(database), messagesBefore);
    }

    void fileAndFoldersArePrivate() {
        DatabaseUtil database;
        database.initDB();
        for (const QString &path : {database.getDBfile(), AppPaths::documents(), AppPaths::caches(),
                                    AppPaths::preferences(), m_home->path() + "/Library"}) {
            struct stat info {};
            QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), S_ISDIR(info.st_mode) ? 0700 : 0600);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

int main(int argc, char **argv) {
    if (argc == 4 && qstrcmp(argv[1], "--hold-locked") == 0)
        return holdLocked(argv[2], std::atoi(argv[3]));
    QCoreApplication application(argc, argv);
    TestDatabaseRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_databaserecovery.moc"
