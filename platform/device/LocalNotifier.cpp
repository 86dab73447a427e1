#include "platform/device/LocalNotifier.h"

#include "platform/device/DBusLocalNotifier.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

LocalNotifier *installed = nullptr;

} // namespace

LocalNotifier &LocalNotifier::instance() {
    if (installed)
        return *installed;
    // Owned by the application object, so that its tray icon goes before the application does.
    static QPointer<DBusLocalNotifier> defaultNotifier;
    if (!defaultNotifier)
        defaultNotifier = new DBusLocalNotifier(QCoreApplication::instance());
    return *defaultNotifier;
}

void LocalNotifier::setInstance(LocalNotifier *notifier) {
    installed = notifier;
}
