/*
 * Checks UserDefaults, a key-value store kept as one JSON object in a file. Each change is written
 * at once: a new private file is written and renamed over the old one, and a change that leaves
 * the values as they were writes nothing. The typed readers convert between strings, numbers and
 * booleans by fixed rules. A damaged file, or a link in the store's place, is moved aside. The
 * shared standard store follows AppPaths' data folder, and each test gets a fresh temporary folder
 * while cleanup resets the global data folder and standard store.
 */
#include "core/AppPaths.h"
#include "platform/device/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Gives an empty object when the file cannot be opened and, by QJsonDocument's rules, when its
// content is not a JSON object, so a missing store compares as empty.
QJsonObject fileObject(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Creates any missing folders first, since the store's folder does not exist yet in a fresh
// temporary directory.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A failed stat leaves the zero-filled struct, so a missing file reports inode 0.
struct stat statOf(const QString &path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typesSurviveAReload();
    void readersFollowTheLegacyRules_data();
    void readersFollowTheLegacyRules();
    void largeNumbersReadBackAsTheirDigits_data();
    void largeNumbersReadBackAsTheirDigits();
    void nullValueRemovesTheKey();
    void severalChangesReachTheFileTogether();
    void fileIsPrivateAndReplacedWhole();
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void standardStoreFollowsTheDataFolder();
    void linksAreNeverFollowed_data();
    void linksAreNeverFollowed();

private:
    // Held by pointer so init can make a new temporary folder for each test; the previous folder
    // is deleted when it is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestUserDefaults::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // The path lies two folders deep under folders that do not exist yet, so the store must create
    // them on its first write.
    m_path = m_dir->filePath(QStringLiteral("Library/Preferences/defaults.json"));
}

void TestUserDefaults::cleanup() {
    AppPaths::setDataFolder({});
    UserDefaults::resetStandard();
}

void TestUserDefaults::typesSurviveAReload() {
    {
        UserDefaults defaults(m_path);
        defaults.setValue(QStringLiteral("text"), QStringLiteral("31"));
        defaults.setValue(QStringLiteral("number"), 31);
        defaults.setValue(QStringLiteral("big"), qint64(20000000000));
        defaults.setValue(QStringLiteral("fraction"), 1.5);
        defaults.setValue(QStringLiteral("flag"), true);
        defaults.setValue(QStringLiteral("name"), QStringLiteral("张三 \"x\""));
    }
    // Written at once: no synchronize() was called.
    UserDefaults reloaded(m_path);
    // The text "31" must stay a string and not be read back as a number.
    QCOMPARE(reloaded.value(QStringLiteral("text")).typeId(), QMetaType::QString);
    QCOMPARE(reloaded.value(QStringLiteral("text")).toString(), QStringLiteral("31"));
    const QVariant number = reloaded.value(QStringLiteral("number"));
    // JSON has no integer type, so either integer type is accepted as long as the value is 31.
    QVERIFY(number.typeId() == QMetaType::LongLong || number.typeId() == QMetaType::Int);
    QCOMPARE(number.toInt(), 31);
    QCOMPARE(reloaded.value(QStringLiteral("big")).toLongLong(), qint64(20000000000));
    QCOMPARE(reloaded.value(QStringLiteral("fraction")).typeId(), QMetaType::Double);
    QCOMPARE(reloaded.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    QCOMPARE(reloaded.value(QStringLiteral("name")).toString(), QStringLiteral("张三 \"x\""));

    const QJsonObject stored = fileObject(m_path);
    QVERIFY(stored.value(QStringLiteral("text")).isString());
    QVERIFY(stored.value(QStringLiteral("number")).isDouble());
    QVERIFY(stored.value(QStringLiteral("flag")).isBool());
    QFile raw(m_path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray content = raw.readAll();
    // The file is indented JSON with the number written as plain digits, not 31.0. The newline or
    // comma covers whether the key comes last or not.
    QVERIFY(content.contains("\"number\": 31\n") || content.contains("\"number\": 31,"));
}

void TestUserDefaults::readersFollowTheLegacyRules_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("string");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<int>("integer");
    QTest::newRow("text number") << QVariant(QStringLiteral("31")) << "31" << true << 31;
    QTest::newRow("number") << QVariant(31) << "31" << true << 31;
    QTest::newRow("zero") << QVariant(0) << "0" << false << 0;
    QTest::newRow("true") << QVariant(true) << "1" << true << 1;
    QTest::newRow("false") << QVariant(false) << "0" << false << 0;
    // For text, the boolean reader accepts words such as "true" and "YES", while the integer
    // reader takes only leading digits, so "true" gives 0 and "12abc" gives 12.
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << "true" << true << 0;
    QTest::newRow("text yes") << QVariant(QStringLiteral("YES")) << "YES" << true << 0;
    QTest::newRow("text no") << QVariant(QStringLiteral("no")) << "no" << false << 0;
    QTest::newRow("text 12abc") << QVariant(QStringLiteral("12abc")) << "12abc" << true << 12;
    // A fraction prints in its shortest form, and the integer reader cuts 2.75 down to 2.
    QTest::newRow("fraction") << QVariant(2.75) << "2.75" << true << 2;
    // Values beyond int's range clamp to its limits rather than wrapping around.
    QTest::newRow("huge") << QVariant(1e308) << "1e+308" << true << std::numeric_limits<int>::max();
    QTest::newRow("huge negative") << QVariant(-1e308) << "-1e+308" << true
                                   << std::numeric_limits<int>::min();
    // A missing key gives an empty string, false and 0.
    QTest::newRow("missing") << QVariant() << "" << false << 0;
}

void TestUserDefaults::readersFollowTheLegacyRules() {
    QFETCH(QVariant, value);
    QFETCH(QString, string);
    QFETCH(bool, boolean);
    QFETCH(int, integer);
    UserDefaults defaults(m_path);
    defaults.setValue(QStringLiteral("key"), value);
    QCOMPARE(defaults.stringForKey(QStringLiteral("key")), string);
    QCOMPARE(defaults.boolForKey(QStringLiteral("key")), boolean);
    QCOMPARE(defaults.integerForKey(QStringLiteral("key")), integer);
}

void TestUserDefaults::largeNumbersReadBackAsTheirDigits_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("digits");
    QTest::newRow("id") << QVariant(1234567) << "1234567";
    // 13800138000 exceeds int and, after a reload, comes back as a JSON double, yet it must still
    // read as its digits rather than in exponent form.
    QTest::newRow("phone") << QVariant(qint64(13800138000)) << "13800138000";
    QTest::newRow("negative") << QVariant(-1234567) << "-1234567";
}

void TestUserDefaults::largeNumbersReadBackAsTheirDigits() {
    QFETCH(QVariant, value);
    QFETCH(QString, digits);
    {
        UserDefaults defaults(m_path);
        defaults.setValue(QStringLiteral("key"), value);
        QCOMPARE(defaults.stringForKey(QStringLiteral("key")), digits);
    }
    UserDefaults reloaded(m_path); // the number comes back from the file's JSON
    QCOMPARE(reloaded.stringForKey(QStringLiteral("key")), digits);
}

void TestUserDefaults::nullValueRemovesTheKey() {
    UserDefaults defaults(m_path);
    defaults.setValue(QStringLiteral("a"), QStringLiteral("x"));
    defaults.setValue(QStringLiteral("b"), QStringLiteral("y"));
    QVERIFY(defaults.contains(QStringLiteral("a")));
    defaults.setValue(QStringLiteral("a"), QVariant());
    defaults.removeObject(QStringLiteral("b"));
    QVERIFY(!defaults.contains(QStringLiteral("a")));
    QVERIFY(!defaults.contains(QStringLiteral("b")));
    // Removing the last keys leaves the file in place, holding an empty object.
    QVERIFY(fileObject(m_path).isEmpty());
    QVERIFY(QFile::exists(m_path));
}

void TestUserDefaults::severalChangesReachTheFileTogether() {
    UserDefaults defaults(m_path);
    defaults.setValue(QStringLiteral("stale"), QStringLiteral("x"));
    // The batch sets two keys and removes a third through its null value.
    defaults.setValues({{QStringLiteral("userId"), 42},
                        {QStringLiteral("username"), QStringLiteral("13800000001")},
                        {QStringLiteral("stale"), QVariant()}});
    UserDefaults reloaded(m_path);
    // The integer 42 reads back from the file as a 64-bit integer.
    QCOMPARE(reloaded.value(QStringLiteral("userId")).typeId(), QMetaType::LongLong);
    QCOMPARE(reloaded.stringForKey(QStringLiteral("username")), QStringLiteral("13800000001"));
    QVERIFY(!reloaded.contains(QStringLiteral("stale")));

    // Nothing changed, nothing written.
    QFile::remove(m_path);
    // The file is gone, but the value in memory is already 42, so the store finds no change and
    // does not recreate the file.
    defaults.setValues({{QStringLiteral("userId"), 42}});
    QVERIFY(!QFile::exists(m_path));
}

void TestUserDefaults::fileIsPrivateAndReplacedWhole() {
    writeFile(m_path, R"({"kept": "yes"})");
    // The file starts out readable by others, so the test can see the store tighten its mode.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    const ino_t before = statOf(m_path).st_ino;

    UserDefaults defaults(m_path);
    defaults.setValue(QStringLiteral("savepassword"), QStringLiteral("secret"));
    const struct stat after = statOf(m_path);
    // After the write, only the owner may read and write, whatever mode the old file had.
    QCOMPARE(after.st_mode & 0777, mode_t(0600));
    // A new file renamed over the old one: a reader never sees a half-written store.
    QVERIFY(after.st_ino != before);
    // No temporary file is left beside the store after the rename.
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files), QStringList{"defaults.json"});
    // The key from the existing file survives, so the store loaded the file before writing over
    // it.
    QCOMPARE(fileObject(m_path).value(QStringLiteral("kept")).toString(), QStringLiteral("yes"));
}

void TestUserDefaults::damagedFileIsSetAside_data() {
    QTest::addColumn<QByteArray>("content");
    // The rows are a cut-off object, valid JSON that is not an object, and bytes that are not JSON
    // at all.
    QTest::newRow("truncated") << QByteArray(R"({"username": "138)");
    QTest::newRow("array") << QByteArray("[1, 2]");
    QTest::newRow("binary") << QByteArray("\x00\xff\x10", 3);
}

void TestUserDefaults::damagedFileIsSetAside() {
    QFETCH(QByteArray, content);
    writeFile(m_path, content);
    UserDefaults defaults(m_path);
    QVERIFY(!defaults.contains(QStringLiteral("username")));
    const QDir folder = QFileInfo(m_path).absoluteDir();
    // The damaged file is renamed once with a .corrupt- suffix and keeps its bytes unchanged,
    // while the store starts empty.
    const QStringList aside = folder.entryList({QStringLiteral("defaults.json.corrupt-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(folder.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);

    // The store still works afterwards: it writes a new file, and a fresh store reads the value
    // back.
    defaults.setValue(QStringLiteral("username"), QStringLiteral("13800138000"));
    QCOMPARE(UserDefaults(m_path).stringForKey(QStringLiteral("username")), QStringLiteral("13800138000"));
}

void TestUserDefaults::standardStoreFollowsTheDataFolder() {
    AppPaths::setDataFolder(m_dir->path());
    // resetStandard is needed after each folder change before standard() uses the new folder's
    // file.
    UserDefaults::resetStandard();
    QCOMPARE(UserDefaults::standard().filePath(), AppPaths::defaultsFile());
    UserDefaults::standard().setValue(QStringLiteral("isLogin"), true);

    QTemporaryDir other;
    AppPaths::setDataFolder(other.path());
    UserDefaults::resetStandard();
    // The key is absent in the new folder, yet it is still there when the first folder comes back.
    QVERIFY(!UserDefaults::standard().contains(QStringLiteral("isLogin")));

    AppPaths::setDataFolder(m_dir->path());
    UserDefaults::resetStandard();
    QVERIFY(UserDefaults::standard().boolForKey(QStringLiteral("isLogin")));
}

void TestUserDefaults::linksAreNeverFollowed_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("the file's place") << "Library/Preferences/defaults.json";
    QTest::newRow("the folder's place") << "Library/Preferences";
}

// A link where the store, or its folder, belongs is neither read nor written through: it is moved aside, the
// store starts empty and is written as a file of its own, and what the link points at keeps its bytes.
void TestUserDefaults::linksAreNeverFollowed() {
    QFETCH(QString, place);
    AppPaths::setDataFolder(m_dir->path());
    QVERIFY(AppPaths::ensureCreated());
    QTemporaryDir elsewhere;
    const QByteArray theirs = R"({"userId": "theirs", "savepassword": "their secret"})";
    writeFile(elsewhere.filePath("defaults.json"), theirs);
    const QString link = m_dir->filePath(place);
    // Clears whatever ensureCreated left at the place, a folder or a file, so the link can be made
    // there.
    QVERIFY(QDir(link).removeRecursively() || QFile::remove(link) || !QFileInfo::exists(link));
    const bool folder = place.endsWith("Preferences");
    // The folder row links the whole Preferences folder, and the file row links only
    // defaults.json.
    QVERIFY(QFile::link(folder ? elsewhere.path() : elsewhere.filePath("defaults.json"), link));

    UserDefaults::resetStandard();
    // The standard store opens at the link's place and must not see the other file's keys.
    QVERIFY(!UserDefaults::standard().contains(QStringLiteral("userId")));
    UserDefaults::standard().setValue(QStringLiteral("isVoice"), true);

    QVERIFY(!QFileInfo(AppPaths::defaultsFile()).isSymLink());
    QVERIFY(!QFileInfo(AppPaths::preferences()).isSymLink());
    QCOMPARE(fileObject(AppPaths::defaultsFile()), QJsonObject({{"isVoice", true}}));
    QFile kept(elsewhere.filePath("defaults.json"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), theirs);
    // Hidden files are listed too, so this shows no temporary file of the store was written into
    // the linked folder.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"defaults.json"});
    const QFileInfo linkPlace(link);
    // The link is renamed aside with a .link- suffix. AllEntries with System counts it whether it
    // lists as a file, a folder or a link entry.
    QCOMPARE(QDir(linkPlace.absolutePath())
                 .entryList({linkPlace.fileName() + ".link-*"}, QDir::AllEntries | QDir::System)
                 .size(),
             1);
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
