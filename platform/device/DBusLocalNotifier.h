#pragma once

#include "platform/device/LocalNotifier.h"

#include <QObject>
#include <QPointer>

class QSystemTrayIcon;
class QWidget;

// Freedesktop notifications (org.freedesktop.Notifications over the session bus) where a session bus and
// a notification daemon answer, else a tray-icon message, else nothing. The badge number is kept and shown
// in the tray tooltip and in the title of the badge window.
class DBusLocalNotifier : public QObject, public LocalNotifier {
    Q_OBJECT
public:
    explicit DBusLocalNotifier(QObject *parent = nullptr);
    ~DBusLocalNotifier() override;

    void scheduleNotification(const QString &body, int badge, int delayMs) override;
    void setBadgeNumber(int number) override;
    int badgeNumber() const override { return m_badge; }
    void requestAuthorization() override;
    void registerUserNotificationSettings() override;
    void registerForRemoteNotifications() override;
    void registerForRemoteNotificationTypes() override;

    // The window whose title shows the badge (e.g. the main window); its title is kept as the base title.
    void setBadgeWindow(QWidget *window);

    // Whether a notification daemon answers on the session bus.
    static bool notificationServiceAvailable();
    // The freedesktop body for a plain text: the daemon may interpret markup, so it is escaped.
    static QString escapedBody(const QString &plainText);

    // The id the daemon gave the last notification sent over D-Bus (0 before any or without the daemon).
    uint lastNotificationId() const { return m_lastId; }

private:
    void showNow(const QString &body);
    void showBadge();

    int m_badge = 0;
    uint m_lastId = 0;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QWidget> m_badgeWindow;
    QString m_baseTitle;
};
