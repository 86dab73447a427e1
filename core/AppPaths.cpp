#include "AppPaths.h"

#include "Clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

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

// The folders are the user's alone (0700). The data folder itself is changed only when it is made here: one
// given by $VENORA_HOME may be shared with other things.
bool AppPaths::ensureCreated() {
    const QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QDir dir;
    const QString data = dataFolder();
    if (!dir.exists(data) && (!dir.mkpath(data) || !QFile::setPermissions(data, privateFolder)))
        return false;
    for (const QString &folder : {documents(), data + QStringLiteral("/Library"), caches(), preferences()}) {
        if (isLink(folder)) {
            const QString movedTo = moveAside(
                folder, QStringLiteral(".link-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
            qWarning("data folder: %s was a link; it is kept as %s and a folder made in its place",
                     qPrintable(folder), qPrintable(movedTo));
        }
        if (!dir.mkpath(folder) || isLink(folder) || !QFile::setPermissions(folder, privateFolder))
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
    for (int n = 1; n < 100; ++n) {
        const QString target = path + suffix + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QByteArray to = QFile::encodeName(target);
        // Never over a name that is taken, a dangling link included.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return QString();
        // A file system without the no-replace rename.
        struct stat info {};
        if (::lstat(to.constData(), &info) == 0)
            continue;
        return ::rename(from.constData(), to.constData()) == 0 ? target : QString();
    }
    return QString();
}

QString AppPaths::withRealFolders(const QString &filePath) {
    const QFileInfo file(filePath);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? filePath : folder + QLatin1Char('/') + file.fileName();
}

void AppPaths::setDataFolder(const QString &folder) {
    overrideFolder() = folder;
}
