/*
 * Checks that AppPaths keeps the data folder free of symbolic links. ensureCreated() and
 * ensureFolder() must make each folder of the layout a real directory with mode 0700, moving aside
 * any link standing in a folder's place; removeFolder() must delete without following links; and
 * openForReading() must open a regular file and refuse a link, folder, pipe or missing path.
 * init() points the data folder at a fresh temporary directory and builds "theirs" in a second one
 * to stand for files outside it, then snapshots it with contentsOf(); each test compares that
 * snapshot afterwards, so any write or deletion through a link fails. cleanup() resets the data
 * folder and deletes both directories.
 */
#include "core/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// On failure, QVERIFY2 returns only from this helper; the caller carries on, but QTest still
// records the failure.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// An unreadable path yields the marker "(unreadable)", so a comparison shows the difference
// instead of an empty array.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Every file under the folder with its bytes, following nothing: what a test compares before and after.
QMap<QString, QByteArray> contentsOf(const QString &folder) {
    QMap<QString, QByteArray> contents;
    // Only files are listed, hidden ones included, and keys are relative to the folder, so two
    // snapshots of the same folder compare equal.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        contents.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return contents;
}

// The links moved aside from the place of path: its siblings named path + ".link-...".
QStringList movedAside(const QString &path) {
    // For ".../Library/Caches" this matches siblings such as "Caches.link-*" in ".../Library";
    // System and Hidden widen the match to entries the default filter skips.
    const QFileInfo place(path);
    return QDir(place.absolutePath())
        .entryList({place.fileName() + ".link-*"}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

// The data folder's own files and folders are never links: links standing where they belong are moved aside,
// and removing a folder follows none, whatever the links point at.
class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Recreating both directories for each test function gives every test empty folders;
        // cleanup() deletes the previous ones.
        m_home = std::make_unique<QTemporaryDir>();
        m_elsewhere = std::make_unique<QTemporaryDir>();
        AppPaths::setDataFolder(m_home->path());
        // What the links point at: someone else's folder, with a file and a sub-folder.
        QVERIFY(QDir(m_elsewhere->path()).mkpath("theirs/inner"));
        writeFile(m_elsewhere->filePath("theirs/keep.txt"), "their file");
        writeFile(m_elsewhere->filePath("theirs/inner/keep-too.txt"), "their other file");
        m_theirs = contentsOf(m_elsewhere->filePath("theirs"));
    }
    void cleanup() {
        AppPaths::setDataFolder(QString());
        m_home.reset();
        m_elsewhere.reset();
    }

    void everyFolderOfTheLayoutIsItsOwn_data() {
        QTest::addColumn<QString>("folder");
        for (const char *folder :
             {"Documents", "Library", "Library/Caches", "Library/Preferences", "Library/Caches/URLCACHE",
              "Library/Caches/images", "Library/WebKit", "Library/Caches/WebKit"})
            QTest::newRow(folder) << QString(folder);
    }
    void everyFolderOfTheLayoutIsItsOwn() {
        QFETCH(QString, folder);
        const QString place = m_home->filePath(folder);
        // Only the parent is made, e.g. "Library/Caches" for "Library/Caches/URLCACHE", so the
        // link stands exactly where the last folder belongs.
        QVERIFY(QDir().mkpath(QFileInfo(place).absolutePath()));
        QVERIFY(QFile::link(m_elsewhere->filePath("theirs"), place));

        QVERIFY(AppPaths::ensureCreated());
        // All seven folders are checked whichever one was replaced by the link.
        for (const QString &path :
             {AppPaths::documents(), AppPaths::caches(), AppPaths::preferences(), AppPaths::webPageCache(),
              AppPaths::imageCache(), AppPaths::webStorage(), AppPaths::webCache()}) {
            QVERIFY2(!AppPaths::isLink(path) && QFileInfo(path).isDir(), qPrintable(path));
            struct stat info {};
            // lstat() reports the entry itself rather than a link's target; its nine permission
            // bits must be exactly 0700.
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
        // The link lies beside the folder, still pointing where it did; what it points at is as it was.
        const QStringList aside = movedAside(place);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo(QFileInfo(place).absolutePath() + "/" + aside.first()).symLinkTarget(),
                 m_elsewhere->filePath("theirs"));
        QCOMPARE(contentsOf(m_elsewhere->filePath("theirs")), m_theirs);
    }

    // A folder of the data folder made later: a link in place of a folder on the way is moved aside too.
    void aFolderIsMadeThroughNoLink() {
        QVERIFY(AppPaths::ensureCreated());
        // Caches is replaced by a link after the layout exists, so ensureFolder() must handle a
        // link on the way to the folder it makes, not only at its end.
        QVERIFY(QDir(AppPaths::caches()).removeRecursively());
        QVERIFY(QFile::link(m_elsewhere->filePath("theirs"), AppPaths::caches()));
        QVERIFY(AppPaths::ensureFolder(AppPaths::webPageCache()));
        QVERIFY(!AppPaths::isLink(AppPaths::caches()));
        QVERIFY(QFileInfo(AppPaths::webPageCache()).isDir());
        // A URLCACHE inside "theirs" would mean the folder had been made through the link.
        QVERIFY(!QFileInfo::exists(m_elsewhere->filePath("theirs/URLCACHE")));
        QCOMPARE(contentsOf(m_elsewhere->filePath("theirs")), m_theirs);
    }

    void removeFolderFollowsNoLink_data() {
        QTest::addColumn<bool>("linkInItsPlace");
        QTest::newRow("links inside the folder") << false;
        QTest::newRow("a link in the folder's place") << true;
    }
    void removeFolderFollowsNoLink() {
        QFETCH(bool, linkInItsPlace);
        QVERIFY(AppPaths::ensureCreated());
        const QString folder = AppPaths::webPageCache();
        writeFile(m_elsewhere->filePath("their-file.txt"), "their single file");
        // Two rows: a link replacing the folder itself, or a real folder holding links to a
        // folder, a file and the never-created "gone".
        if (linkInItsPlace) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(m_elsewhere->filePath("theirs"), folder));
        } else {
            writeFile(folder + "/page", "a page");
            QVERIFY(QDir(folder).mkpath("sub/deeper"));
            writeFile(folder + "/sub/deeper/page-otherInfo", "its info");
            QVERIFY(QFile::link(m_elsewhere->filePath("theirs"), folder + "/sub/to-a-folder"));
            QVERIFY(QFile::link(m_elsewhere->filePath("their-file.txt"), folder + "/to-a-file"));
            QVERIFY(QFile::link(m_elsewhere->filePath("gone"), folder + "/dangling"));
        }

        QVERIFY(AppPaths::removeFolder(folder));
        QVERIFY(!QFileInfo::exists(folder) && !AppPaths::isLink(folder));
        // When the folder itself was a link, the link is moved aside rather than deleted, leaving
        // one sibling; otherwise none.
        QCOMPARE(movedAside(folder).size(), linkInItsPlace ? 1 : 0);
        QCOMPARE(contentsOf(m_elsewhere->filePath("theirs")), m_theirs);
        // The file behind the "to-a-file" link keeps its bytes.
        QCOMPARE(readFile(m_elsewhere->filePath("their-file.txt")), QByteArray("their single file"));
        // Removing what is no longer there is done already.
        QVERIFY(AppPaths::removeFolder(folder));
    }

    void openForReadingOnlyOpensAFileOfItsOwn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opened");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("link to a file") << "link" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("pipe without a writer") << "pipe" << false;
        QTest::newRow("nothing") << "nothing" << false;
    }
    void openForReadingOnlyOpensAFileOfItsOwn() {
        QFETCH(QString, kind);
        QFETCH(bool, opened);
        QVERIFY(AppPaths::ensureCreated());
        const QString path = AppPaths::preferences() + "/defaults.json";
        writeFile(m_elsewhere->filePath("their-file.txt"), "their single file");
        if (kind == "file")
            writeFile(path, "{\"mine\":1}");
        else if (kind == "link")
            QVERIFY(QFile::link(m_elsewhere->filePath("their-file.txt"), path));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        QFile file(path);
        QCOMPARE(AppPaths::openForReading(file), opened);
        // A refused open leaves the QFile closed.
        QCOMPARE(file.isOpen(), opened);
        if (opened)
            QCOMPARE(file.readAll(), QByteArray("{\"mine\":1}"));
        // Only the link row leaves a moved-aside sibling; a folder or pipe at the path stays where
        // it is.
        QCOMPARE(movedAside(path).size(), kind == "link" ? 1 : 0);
        QCOMPARE(readFile(m_elsewhere->filePath("their-file.txt")), QByteArray("their single file"));
    }

private:
    // Held by pointer so that init() and cleanup() can make and delete the directories per test
    // function, while the members live as long as the test object.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_elsewhere;
    // The snapshot of "theirs" that init() takes and every test compares against.
    QMap<QString, QByteArray> m_theirs;
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
