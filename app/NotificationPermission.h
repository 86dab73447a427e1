#pragma once

class LocalNotifier;

// Asks for notification permission the way the running system version expects.
class NotificationPermission {
public:
    enum class Path { Authorization, UserNotificationSettings, RemoteNotificationTypes };

    static Path pathForSystemVersion(double version);
    static void request(LocalNotifier &notifier, double systemVersion);
};
