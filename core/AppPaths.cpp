#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
        if (!dir.mkpath(folder) || !QFile::setPermissions(folder, privateFolder))
            return false;
    }
    return true;
}

void AppPaths::setDataFolder(const QString &folder) {
    overrideFolder() = folder;
}
