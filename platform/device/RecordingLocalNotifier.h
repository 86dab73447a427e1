#pragma once

#include "platform/device/LocalNotifier.h"

#include <QDateTime>
#include <QList>
#include <QObject>

// A LocalNotifier for tests: records every call with the time (Clock::now()) it happened. A scheduled
// notification is recorded as "fired" once its (scaled) delay has passed on the event loop.
class RecordingLocalNotifier : public QObject, public LocalNotifier {
    Q_OBJECT
public:
    struct Call {
        QString name; // "scheduleNotification", "fired", "setBadgeNumber", "requestAuthorization", ...
        QString body;
        int badge = 0;
        int delayMs = 0;
        QDateTime at;
        QString alertAction;
        bool defaultSound = false;
    };

    explicit RecordingLocalNotifier(QObject *parent = nullptr);

    void scheduleNotification(const Notification &notification, int delayMs) override;
    void setBadgeNumber(int number) override;
    int badgeNumber() const override { return m_badge; }
    void requestAuthorization() override;
    void registerUserNotificationSettings() override;
    void registerForRemoteNotifications() override;
    void registerForRemoteNotificationTypes() override;

    QList<Call> calls() const { return m_calls; }
    QStringList callNames() const;
    QList<Call> fired() const; // the notifications that have fired, in order
    void clear() { m_calls.clear(); }

signals:
    void notificationFired(const QString &body, int badge);

private:
    void record(const QString &name);

    QList<Call> m_calls;
    int m_badge = 0;
};
