#include "platform/device/DBusLocalNotifier.h"

#include "core/Clock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

QString applicationTitle() {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

} // namespace

DBusLocalNotifier::DBusLocalNotifier(QObject *parent)
    : QObject(parent) {}

DBusLocalNotifier::~DBusLocalNotifier() = default;

bool DBusLocalNotifier::notificationServiceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(notificationsService))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(notificationsService);
}

QString DBusLocalNotifier::escapedBody(const QString &plainText) {
    return plainText.toHtmlEscaped();
}

void DBusLocalNotifier::scheduleNotification(const QString &body, int badge, int delayMs) {
    QTimer::singleShot(Clock::scaled(delayMs), this, [this, body, badge] {
        if (badge > 0)
            setBadgeNumber(badge);
        showNow(body);
    });
}

void DBusLocalNotifier::showNow(const QString &body) {
    if (notificationServiceAvailable()) {
        QDBusMessage call = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                                           notificationsService, QStringLiteral("Notify"));
        call << applicationTitle() << uint(0) << QString() << applicationTitle() << escapedBody(body)
             << QStringList() << QVariantMap() << int(-1);
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isValid())
                m_lastId = reply.value();
            w->deleteLater();
        });
        return;
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!m_tray) {
            m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
            m_tray->show();
            showBadge();
        }
        m_tray->showMessage(applicationTitle(), body);
    }
}

void DBusLocalNotifier::setBadgeNumber(int number) {
    m_badge = std::max(0, number);
    showBadge();
}

void DBusLocalNotifier::setBadgeWindow(QWidget *window) {
    m_badgeWindow = window;
    m_baseTitle = window ? window->windowTitle() : QString();
    showBadge();
}

void DBusLocalNotifier::showBadge() {
    const QString suffix = m_badge > 0 ? QStringLiteral(" (%1)").arg(m_badge) : QString();
    if (m_badgeWindow)
        m_badgeWindow->setWindowTitle(m_baseTitle + suffix);
    if (m_tray)
        m_tray->setToolTip(applicationTitle() + suffix);
}

// On a desktop nothing has to be granted; the requests are answered at once.
void DBusLocalNotifier::requestAuthorization() {}

void DBusLocalNotifier::registerUserNotificationSettings() {}

void DBusLocalNotifier::registerForRemoteNotifications() {}

void DBusLocalNotifier::registerForRemoteNotificationTypes() {}
