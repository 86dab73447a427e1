#pragma once

#include "platform/device/LocalNotifier.h"

#include <QDBusPendingCall>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QDBusServiceWatcher;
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

    void scheduleNotification(const Notification &notification, int delayMs) override;
    void setBadgeNumber(int number) override;
    int badgeNumber() const override { return m_badge; }
    void requestAuthorization() override;
    void registerUserNotificationSettings() override;
    void registerForRemoteNotifications() override;
    void registerForRemoteNotificationTypes() override;

    // The window whose title shows the badge (e.g. the main window); its title is kept as the base title.
    void setBadgeWindow(QWidget *window);

    // Whether a notification daemon answers on the session bus (running, or started by the bus on the first
    // call), as the bus last said: it is asked once, at construction and without waiting, and then tells
    // when the daemon comes or goes. Only a notification shown before the first answer waits for it.
    bool notificationServiceAvailable();
    // The freedesktop body for a plain text: the daemon may interpret markup, so it is escaped.
    static QString escapedBody(const QString &plainText);

    // The freedesktop actions and hints of a notification: the alert action as the default action, the
    // desktop's message sound.
    static constexpr const char *DefaultActionKey = "default";
    static constexpr const char *DefaultSoundName = "message-new-instant";
    static QStringList actionsFor(const Notification &notification);
    static QVariantMap hintsFor(const Notification &notification);

    // The id the daemon gave the last notification sent over D-Bus (0 before any or without the daemon).
    uint lastNotificationId() const { return m_lastId; }

private slots:
    void onActionInvoked(uint id, const QString &actionKey);

private:
    void watchNotificationService();
    void readOwnerAnswer();
    void readActivatableAnswer();
    void showNow(const Notification &notification);
    void listenForActions();
    void showBadge();
    QString senderName() const;

    QDBusServiceWatcher *m_serviceWatcher = nullptr;
    std::optional<QDBusPendingCall> m_ownerQuery;       // the first question, until answered
    std::optional<QDBusPendingCall> m_activatableQuery; // the same
    bool m_serviceRunning = false;
    bool m_serviceActivatable = false;
    int m_badge = 0;
    uint m_lastId = 0;
    bool m_listening = false;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QWidget> m_badgeWindow;
    QString m_baseTitle;
};
