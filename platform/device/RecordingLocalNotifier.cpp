/*
 * Every call appends a Call to m_calls, stamped with Clock::now() at the moment it is recorded. A
 * scheduled notification adds a second entry when its timer fires. callNames and fired() are
 * filtered views of that one list.
 */
#include "platform/device/RecordingLocalNotifier.h"

#include "core/Clock.h"

#include <QTimer>

RecordingLocalNotifier::RecordingLocalNotifier(QObject *parent)
    : QObject(parent) {}

void RecordingLocalNotifier::scheduleNotification(const Notification &notification, int delayMs) {
    // The builder runs again inside the timer, so the fired entry carries the firing time, while
    // delayMs stays the unscaled request.
    auto call = [notification, delayMs](const QString &name) {
        return Call{name,         notification.body,        notification.badge,       delayMs,
                    Clock::now(), notification.alertAction, notification.defaultSound};
    };
    m_calls.append(call(QStringLiteral("scheduleNotification")));
    // The timer is bound to this object, so a notifier destroyed before the delay passes never
    // records the fire.
    QTimer::singleShot(Clock::scaled(delayMs), this, [this, notification, call] {
        m_calls.append(call(QStringLiteral("fired")));
        // A badge of 0 or less leaves the stored badge unchanged.
        if (notification.badge > 0)
            m_badge = notification.badge;
        emit notificationFired(notification.body, notification.badge);
    });
}

void RecordingLocalNotifier::setBadgeNumber(int number) {
    // The stored badge is clamped at zero, but the record keeps the number given:
    // setBadgeNumber(-3) makes badgeNumber() 0 and records -3.
    m_badge = std::max(0, number);
    m_calls.append({QStringLiteral("setBadgeNumber"), QString(), number, 0, Clock::now()});
}

void RecordingLocalNotifier::requestAuthorization() {
    record(QStringLiteral("requestAuthorization"));
}

void RecordingLocalNotifier::registerUserNotificationSettings() {
    record(QStringLiteral("registerUserNotificationSettings"));
}

void RecordingLocalNotifier::registerForRemoteNotifications() {
    record(QStringLiteral("registerForRemoteNotifications"));
}

void RecordingLocalNotifier::registerForRemoteNotificationTypes() {
    record(QStringLiteral("registerForRemoteNotificationTypes"));
}

QStringList RecordingLocalNotifier::callNames() const {
    QStringList names;
    for (const Call &call : m_calls)
        names.append(call.name);
    return names;
}

QList<RecordingLocalNotifier::Call> RecordingLocalNotifier::fired() const {
    QList<Call> result;
    for (const Call &call : m_calls) {
        if (call.name == QLatin1String("fired"))
            result.append(call);
    }
    return result;
}

void RecordingLocalNotifier::record(const QString &name) {
    m_calls.append({name, QString(), 0, 0, Clock::now()});
}
