#pragma once

#include <QString>

// Local notifications and the application-icon badge. The process has one instance (instance()); tests
// install a RecordingLocalNotifier with setInstance().
class LocalNotifier {
public:
    virtual ~LocalNotifier() = default;

    // The installed notifier; on first use a DBusLocalNotifier is made.
    static LocalNotifier &instance();
    // Installs a notifier (not owned); nullptr returns to the default one.
    static void setInstance(LocalNotifier *notifier);

    struct Notification {
        QString body;        // plain text
        QString alertAction; // the text of the action that brings the application up; empty: none
        bool defaultSound = false;
        int badge = 0; // the icon badge once it shows; 0 leaves the badge as it is
    };

    // Shows the notification after delayMs (scaled by Clock).
    virtual void scheduleNotification(const Notification &notification, int delayMs) = 0;

    // 0 clears the badge.
    virtual void setBadgeNumber(int number) = 0;
    virtual int badgeNumber() const = 0;

    // Notification permission, by the system version the application runs on.
    virtual void requestAuthorization() = 0;               // version 10 or more
    virtual void registerUserNotificationSettings() = 0;   // more than 8 and less than 10
    virtual void registerForRemoteNotifications() = 0;     // more than 8 and less than 10, after the above
    virtual void registerForRemoteNotificationTypes() = 0; // 8 or less
};
