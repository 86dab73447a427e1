/*
 * Picks one of three permission paths from the system version and makes that path's notifier
 * calls.
 */
#include "NotificationPermission.h"

#include "platform/device/LocalNotifier.h"

NotificationPermission::Path NotificationPermission::pathForSystemVersion(double version) {
    if (version >= 10)
        return Path::Authorization;
    // Versions from 10 up ask for authorization. 8 itself falls through to remote types, so 9.3
    // registers settings and remote notifications while 8.0 does not.
    if (version > 8)
        return Path::UserNotificationSettings;
    return Path::RemoteNotificationTypes;
}

void NotificationPermission::request(LocalNotifier &notifier, double systemVersion) {
    switch (pathForSystemVersion(systemVersion)) {
    case Path::Authorization:
        notifier.requestAuthorization();
        break;
    case Path::UserNotificationSettings:
        notifier.registerUserNotificationSettings();
        notifier.registerForRemoteNotifications();
        break;
    case Path::RemoteNotificationTypes:
        notifier.registerForRemoteNotificationTypes();
        break;
    }
}
