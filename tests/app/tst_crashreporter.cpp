/*
 * Tests crash reports and the console log by starting this same executable again as a child
 * process. When VENORA_CRASH_CHILD is set, main runs a real launch against the temporary home
 * given in VENORA_HOME. The child then exits normally, throws, or floods the log. The parent then
 * inspects Documents/error.log: its content, file modes (0600 for files, 0700 for folders),
 * appending, rotation, and that symbolic links are moved aside rather than written through.
 */
#include "app/AppDelegate.h"
#include "app/ConsoleLog.h"
#include "app/CrashReporter.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"

#include <QtTest>

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// The child runs a real launch (console redirected into the data folder), prints a line and then either
// exits or lets an exception escape.
int runChild(int argc, char *argv[], const QByteArray &mode) {
    QApplication application(argc, argv);
    AppPaths::ensureCreated();
    AppConfig config = AppConfig::builtIn();
    config.launchPauseMs = 0;
    // The edited config is made current before the delegate launches.
    AppConfig::setCurrent(config);
    AppDelegate delegate;
    delegate.didFinishLaunching();
    std::printf("console line of a %s run\n", mode.constData());
    // Flushed at once so the line reaches the log even when this run then throws; the crash test
    // depends on it to show that the report replaced the earlier text.
    std::fflush(stdout);
    if (mode == "crash")
        throw std::runtime_error("scan table corrupt");
    if (mode == "flood") {
        // 50 lines of 100 KiB each come to about 5 MB, enough to force rotation.
        const QString line(100 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 50; ++i)
            qInfo().noquote() << line;
    }
    return 0;
}

} // namespace

class TestCrashReporter : public QObject {
    Q_OBJECT
private slots:
    void reportText() {
        // Each stack frame goes on its own line, indented four spaces, with commas between frames,
        // inside "(" and ")".
        const QString report = CrashReporter::formatReport("bad", "std::runtime_error", {"0 a", "1 b"});
        QCOMPARE(report, QString("Exception reason：bad\nException name：std::runtime_error\n"
                                 "Exception stack：(\n    0 a,\n    1 b\n)"));
    }

    void reportWrittenBeforeAnyLogIsPrivate() {
        QTemporaryDir home;
        const QString path = home.filePath("error.log");
        CrashReporter::writeReport(path, "Exception reason：x");
        struct stat info {};
        QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
        // Masking with 0777 keeps only the permission bits, dropping the file-type bits of
        // st_mode.
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

    void firstLaunchCreatesPrivateLogAndSecondAppends() {
        QTemporaryDir home;
        QCOMPARE(runChildProcess(home.path(), "launch"), 0);
        const QString log = home.path() + "/Documents/error.log";
        QVERIFY(QFile::exists(log));
        struct stat info {};
        QCOMPARE(::stat(log.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        // A count of exactly 1 shows the console line was written once, not duplicated.
        QCOMPARE(readFile(log).count("console line of a launch run"), 1);
        // Everything the launch made is the user's alone.
        QDirIterator it(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        // Every entry under home, hidden ones included, must be 0700 if a folder and 0600
        // otherwise.
        while (it.hasNext()) {
            const QString path = it.next();
            QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), S_ISDIR(info.st_mode) ? 0700 : 0600);
        }

        QCOMPARE(runChildProcess(home.path(), "launch"), 0);
        // The second launch appends rather than truncating, so the line now appears twice.
        QCOMPARE(readFile(log).count("console line of a launch run"), 2);
    }

    void uncaughtExceptionLeavesOnlyTheReport() {
        QTemporaryDir home;
        QCOMPARE(runChildProcess(home.path(), "launch"), 0);
        QVERIFY(runChildProcess(home.path(), "crash") != 0);
        const QString log = home.path() + "/Documents/error.log";
        const QString text = readFile(log);
        QVERIFY2(text.startsWith("Exception reason：scan table corrupt\nException name：std::runtime_error\n"
                                 "Exception stack：(\n"),
                 qPrintable(text.left(200)));
        QVERIFY(text.endsWith("\n)"));
        QVERIFY(text.count('\n') > 4); // the stack spans several lines
        // The report replaced the whole file, so the line the earlier launch logged is gone.
        QVERIFY(!text.contains("console line"));

        QCOMPARE(runChildProcess(home.path(), "launch"), 0);
        const QString after = readFile(log);
        // The next launch keeps the report and appends its own console line after it.
        QVERIFY(after.startsWith(text));
        QVERIFY(after.mid(text.size()).contains("console line of a launch run"));
    }

    // 5 MB of lines: the log is rotated as it grows, one previous file is kept, both private.
    void logIsRotatedPastItsSize() {
        QTemporaryDir home;
        QCOMPARE(runChildProcess(home.path(), "flood"), 0);
        const QString log = home.path() + "/Documents/error.log";
        const QFileInfo current(log);
        const QFileInfo previous(log + ".1");
        QVERIFY(previous.exists());
        QVERIFY(current.size() <= ConsoleLog::MaxBytes);
        // The 200 KiB allowance is two of the child's 100 KiB lines, which the rotated file may
        // hold beyond the limit.
        QVERIFY(previous.size() <= ConsoleLog::MaxBytes + 200 * 1024);
        // Only the current file and one rotated file (".1") may exist.
        QCOMPARE(QDir(home.path() + "/Documents").entryList({"error.log*"}).size(), 2);
        for (const QString &path : {log, log + ".1"}) {
            struct stat info {};
            QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0600);
        }
    }

    // The report replaces the file, never what a link in its place points at.
    void reportNeverWritesThroughALink() {
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        const QString victim = writeVictim(elsewhere.filePath("theirs"));
        const QString path = home.filePath("error.log");
        // Makes path a symbolic link to the victim file, which lives outside home.
        QVERIFY(QFile::link(victim, path));
        CrashReporter::writeReport(path, "Exception reason：x");
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readFile(path), QString("Exception reason：x"));
        QCOMPARE(readFile(victim), QString("their bytes\n"));
        // The victim keeps its world-read bit, so no chmod reached it through the link.
        QCOMPARE(int(QFileInfo(victim).permissions() & QFile::ReadOther), int(QFile::ReadOther));
    }

    // A link where the log, the database or the Documents folder belongs is moved aside at launch and never
    // written through: what it points at keeps its bytes and its mode, and the console lines land in a log
    // of the program's own.
    void linksInTheDataFolderAreNotFollowed_data() {
        QTest::addColumn<QString>("name"); // below the data folder
        QTest::newRow("log") << "Documents/error.log";
        QTest::newRow("database") << "Documents/venora.sqlite";
        QTest::newRow("Documents folder") << "Documents";
    }
    void linksInTheDataFolderAreNotFollowed() {
        QFETCH(QString, name);
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(home.path() + "/Documents"));
        // For the folder row, the victim is the whole elsewhere directory, not one file.
        const bool folder = name == "Documents";
        const QString victim = folder ? elsewhere.path() : writeVictim(elsewhere.filePath("theirs"));
        // Snapshot of the victim directory, so any file created through the link would show up as
        // a difference.
        const QStringList victimEntries =
            QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QFile::Permissions victimMode = QFileInfo(victim).permissions();
        const QString link = home.path() + "/" + name;
        // The real Documents folder made above is removed so the link can take its place.
        if (folder)
            QVERIFY(QDir(link).removeRecursively());
        QVERIFY(QFile::link(victim, link));

        QCOMPARE(runChildProcess(home.path(), "launch"), 0);

        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), victimEntries);
        QCOMPARE(QFileInfo(victim).permissions(), victimMode);
        if (!folder)
            QCOMPARE(readFile(victim), QString("their bytes\n"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readFile(home.path() + "/Documents/error.log").count("console line of a launch run"), 1);
        // The link itself lies beside, still pointing where it did.
        const QFileInfo place(link);
        // Looks for siblings named like the link plus a suffix; QDir::System keeps a link in the
        // list even when its target no longer resolves.
        const QFileInfoList aside =
            place.dir().entryInfoList({place.fileName() + ".*"}, QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        QVERIFY(aside.first().isSymLink());
        QCOMPARE(aside.first().symLinkTarget(), victim);
    }

private:
    static QString writeVictim(const QString &path) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("their bytes\n");
        file.close();
        // Mode 0644: group and others can read it, so a permission change made through a link
        // would be visible.
        QFile::setPermissions(path,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return path;
    }
    static int runChildProcess(const QString &home, const QString &mode) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // VENORA_CRASH_CHILD selects the child path in main, and VENORA_CONFIG is removed from the
        // environment the child inherits.
        env.insert("VENORA_HOME", home);
        env.insert("VENORA_CRASH_CHILD", mode);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("VENORA_CONFIG");
        child.setProcessEnvironment(env);
        // Runs this same test executable again, with no arguments.
        child.start(QCoreApplication::applicationFilePath(), {});
        // A child still running after 60 seconds counts as a failure and yields -1.
        if (!child.waitForFinished(60000))
            return -1;
        // An abnormal end, such as the uncaught exception, is reported as 128 so callers can test
        // for a nonzero result.
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 128;
    }
    static QString readFile(const QString &path) {
        QFile file(path);
        // A file that cannot be opened reads as an empty string.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

int main(int argc, char *argv[]) {
    const QByteArray mode = qgetenv("VENORA_CRASH_CHILD");
    // In the child, only the launch runs, and the test class never starts.
    if (!mode.isEmpty())
        return runChild(argc, argv, mode);
    QApplication application(argc, argv);
    TestCrashReporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashreporter.moc"
