/*
 * Derives every folder of the layout from one data folder, chosen in turn from the test override,
 * $VENORA_HOME and the platform's app data location. It creates, opens and removes entries there
 * through POSIX calls that do not follow symbolic links. ensureCreated builds each folder through
 * ensureFolder, which first moves any link in the way aside through moveLinkAside and moveAside.
 * openForReading and removeFolder do the same with a link in their final place. The override is
 * process-wide state, so setDataFolder changes every path returned after it.
 */
#include "AppPaths.h"

#include "Clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString &overrideFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString AppPaths::dataFolder() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString fromEnv = qEnvironmentVariable("VENORA_HOME");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppPaths::documents() {
    return dataFolder() + "/Documents";
}

QString AppPaths::caches() {
    return dataFolder() + "/Library/Caches";
}

QString AppPaths::preferences() {
    return dataFolder() + "/Library/Preferences";
}

QString AppPaths::defaultsFile() {
    return preferences() + "/defaults.json";
}

QString AppPaths::webPageCache() {
    return caches() + QStringLiteral("/URLCACHE");
}

QString AppPaths::imageCache() {
    return caches() + QStringLiteral("/images");
}

QString AppPaths::webStorage() {
    return dataFolder() + QStringLiteral("/Library/WebKit");
}

QString AppPaths::webCache() {
    return caches() + QStringLiteral("/WebKit");
}

// The folders are the user's alone (0700). The data folder itself is changed only when it is made here: one
// given by $VENORA_HOME may be shared with other things.
bool AppPaths::ensureCreated() {
    const QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QDir dir;
    const QString data = dataFolder();
    // An existing data folder is kept as it is. A newly made one whose permissions cannot be set
    // fails the whole call.
    if (!dir.exists(data) && (!dir.mkpath(data) || !QFile::setPermissions(data, privateFolder)))
        return false;
    for (const QString &folder : {documents(), data + QStringLiteral("/Library"), caches(), preferences(),
                                  webPageCache(), imageCache(), webStorage(), webCache()}) {
        // Unlike the data folder, each subfolder gets 0700 even when it already existed.
        if (!ensureFolder(folder) || !QFile::setPermissions(folder, privateFolder))
            return false;
    }
    return true;
}

bool AppPaths::ensureFolder(const QString &path) {
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    const QString data = QDir::cleanPath(QDir(dataFolder()).absolutePath());
    if (folder == data)
        return QFileInfo(folder).isDir();
    QStringList chain;
    // Inside the data folder each step is walked: for data "/d" and folder "/d/Library/Caches",
    // the chain is "/d/Library" and then "/d/Library/Caches".
    if (folder.startsWith(data + QLatin1Char('/'))) {
        QString at = data;
        for (const QString &part : folder.mid(data.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            chain << (at += QLatin1Char('/') + part);
    } else {
        // Outside the data folder the parents are made by mkpath, and only the folder itself goes
        // through the link checks below.
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
            return false;
        chain << folder;
    }
    for (const QString &at : std::as_const(chain)) {
        if (!moveLinkAside(at))
            return false;
        const QByteArray name = QFile::encodeName(at);
        // An existing entry is accepted here. The lstat below, which does not follow a link,
        // decides whether a real folder stands there.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
    }
    return true;
}

bool AppPaths::isLink(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QString AppPaths::moveAside(const QString &path, const QString &suffix) {
    const QByteArray from = QFile::encodeName(path);
    // Tries path+suffix, then path+suffix with "-2" up to "-99", and returns an empty text after
    // that.
    for (int n = 1; n < 100; ++n) {
        const QString target = path + suffix + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QByteArray to = QFile::encodeName(target);
        // Never over a name that is taken, a dangling link included.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        // Only the errors meaning the no-replace rename is unsupported fall through. Any other
        // failure ends the search.
        if (errno != EINVAL && errno != ENOSYS)
            return QString();
        // A file system without the no-replace rename.
        struct stat info {};
        // Without the flag, lstat, which sees dangling links too, detects a taken name before the
        // plain rename.
        if (::lstat(to.constData(), &info) == 0)
            continue;
        return ::rename(from.constData(), to.constData()) == 0 ? target : QString();
    }
    return QString();
}

bool AppPaths::moveLinkAside(const QString &path) {
    if (!isLink(path))
        return true;
    const QString movedTo =
        moveAside(path, QStringLiteral(".link-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (movedTo.isEmpty()) {
        qWarning("data folder: %s is a link and cannot be moved aside; it is not followed", qPrintable(path));
        return false;
    }
    qWarning("data folder: %s was a link; it is kept as %s, and what it points at is left alone",
             qPrintable(path), qPrintable(movedTo));
    return true;
}

bool AppPaths::openForReading(QFile &file) {
    const QByteArray name = QFile::encodeName(file.fileName());
    // Without waiting for a writer, should a pipe stand there.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // O_NOFOLLOW reports ELOOP when the last part of the name is a link. Other failures leave
        // everything as it is.
        if (errno == ELOOP)
            moveLinkAside(file.fileName());
        return false;
    }
    struct stat info {};
    // Setting the flags to O_RDONLY clears O_NONBLOCK before reading. On success the QFile owns
    // fd; otherwise fd is closed here.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, O_RDONLY) == 0 &&
        file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

namespace {

// Empties the folder open as `folder`, following no link: each entry is unlinked by its name in that very
// folder, and a sub-folder is opened from it (never through a link) and emptied first.
bool removeContents(int folder) {
    // closedir closes the descriptor fdopendir was given, so a duplicate is listed and folder
    // stays open for the unlinkat calls below.
    const int listing = ::dup(folder);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    // All names are read before anything is removed, so the listing is not changed while it is
    // read.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    bool removed = true;
    for (const QByteArray &name : std::as_const(names)) {
        // Without AT_REMOVEDIR this removes files and links, a link as itself, and fails on a real
        // folder, which is then opened and emptied. An entry already gone counts as removed.
        if (::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT)
            continue;
        const int sub = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            removed = false;
            continue;
        }
        // A failure is remembered, but the remaining entries are still tried.
        removed = removeContents(sub) && removed;
        ::close(sub);
        removed = ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 && removed;
    }
    return removed;
}

} // namespace

bool AppPaths::removeFolder(const QString &path) {
    if (isLink(path))
        return moveLinkAside(path);
    const QByteArray name = QFile::encodeName(path);
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        if (errno == ENOENT)
            return true;
        // A file where the folder belongs goes as well (a link that took its place meanwhile as a link).
        return errno == ENOTDIR && ::unlink(name.constData()) == 0;
    }
    const bool emptied = removeContents(folder);
    ::close(folder);
    // rmdir never follows a link: a folder that became one meanwhile stays.
    return emptied && ::rmdir(name.constData()) == 0;
}

QString AppPaths::withRealFolders(const QString &filePath) {
    const QFileInfo file(filePath);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // For "/a/link/f.txt", where link points at /b/real, this gives "/b/real/f.txt". When the
    // folder does not exist, canonicalFilePath is empty and the path comes back unchanged.
    return folder.isEmpty() ? filePath : folder + QLatin1Char('/') + file.fileName();
}

void AppPaths::setDataFolder(const QString &folder) {
    overrideFolder() = folder;
}
