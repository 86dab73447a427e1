#include "AppPaths.h"

#include <QDir>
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

bool AppPaths::ensureCreated() {
    QDir dir;
    return dir.mkpath(documents()) && dir.mkpath(caches()) && dir.mkpath(preferences());
}

void AppPaths::setDataFolder(const QString &folder) {
    overrideFolder() = folder;
}
