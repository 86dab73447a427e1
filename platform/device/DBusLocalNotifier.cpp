/*
 * Sends notifications to the freedesktop daemon over the session bus and, failing that, as a tray
 * message, while keeping the badge count in a window title and tray tooltip. The constructor
 * starts a service watch and two asynchronous questions: whether the notification name has an
 * owner, and whether the bus can start it. Their answers, or a later owner change, set the two
 * flags that showNow checks. scheduleNotification delays each notification on a timer, then
 * applies its badge and shows it, and the daemon's id for the last one sent decides which
 * ActionInvoked signals bring the badge window forward.
 */
#include "platform/device/DBusLocalNotifier.h"

#include "core/Clock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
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
    : QObject(parent) {
    watchNotificationService();
}

DBusLocalNotifier::~DBusLocalNotifier() = default;

void DBusLocalNotifier::watchNotificationService() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no watcher is made, so notificationServiceAvailable stays false and
    // notifications go to the tray.
    if (!bus.isConnected() || !bus.interface())
        return;
    // The watch first, then the questions: a change between the two is not missed.
    m_serviceWatcher =
        new QDBusServiceWatcher(notificationsService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // Dropping the pending owner query keeps its older answer from overwriting what
                // this change says.
                m_ownerQuery.reset();
                m_serviceRunning = !newOwner.isEmpty();
            });
    m_ownerQuery = bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), notificationsService);
    m_activatableQuery = bus.interface()->asyncCall(QStringLiteral("ListActivatableNames"));
    connect(new QDBusPendingCallWatcher(*m_ownerQuery, this), &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *answer) {
                readOwnerAnswer();
                answer->deleteLater();
            });
    connect(new QDBusPendingCallWatcher(*m_activatableQuery, this), &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *answer) {
                readActivatableAnswer();
                answer->deleteLater();
            });
}

void DBusLocalNotifier::readOwnerAnswer() {
    if (!m_ownerQuery)
        return; // answered, or a change seen since is newer than the answer
    // This blocks only when asked before the answer arrived; once read, the query is reset and the
    // check above returns. A failed reply counts as not running.
    m_ownerQuery->waitForFinished();
    const QDBusPendingReply<bool> running = *m_ownerQuery;
    m_serviceRunning = running.isValid() && running.value();
    m_ownerQuery.reset();
}

void DBusLocalNotifier::readActivatableAnswer() {
    if (!m_activatableQuery)
        return;
    m_activatableQuery->waitForFinished();
    const QDBusPendingReply<QStringList> names = *m_activatableQuery;
    // The daemon counts as activatable only when its exact name is among the bus's activatable
    // names; an error reply counts as not.
    m_serviceActivatable = names.isValid() && names.value().contains(notificationsService);
    m_activatableQuery.reset();
}

bool DBusLocalNotifier::notificationServiceAvailable() {
    if (!m_serviceWatcher)
        return false;
    readOwnerAnswer();
    readActivatableAnswer();
    return m_serviceRunning || m_serviceActivatable;
}

QString DBusLocalNotifier::escapedBody(const QString &plainText) {
    return plainText.toHtmlEscaped();
}

void DBusLocalNotifier::scheduleNotification(const Notification &notification, int delayMs) {
    QTimer::singleShot(Clock::scaled(delayMs), this, [this, notification] {
        // A badge of zero or less leaves the current count alone.
        if (notification.badge > 0)
            setBadgeNumber(notification.badge);
        showNow(notification);
    });
}

QStringList DBusLocalNotifier::actionsFor(const Notification &notification) {
    if (notification.alertAction.isEmpty())
        return {};
    // Freedesktop actions alternate key and label, so this is one action whose label is the alert
    // text.
    return {QString::fromLatin1(DefaultActionKey), notification.alertAction};
}

QVariantMap DBusLocalNotifier::hintsFor(const Notification &notification) {
    QVariantMap hints;
    if (notification.defaultSound)
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(DefaultSoundName));
    return hints;
}

void DBusLocalNotifier::showNow(const Notification &notification) {
    const QString &body = notification.body;
    if (notificationServiceAvailable()) {
        listenForActions();
        QDBusMessage call = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                                           notificationsService, QStringLiteral("Notify"));
        // Notify's arguments in order: application name, replaces-id 0 for a new notification, no
        // icon, summary, escaped body, actions, hints, and timeout -1 for the daemon's default.
        call << senderName() << uint(0) << QString() << senderName() << escapedBody(body)
             << actionsFor(notification) << hintsFor(notification) << int(-1);
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isValid())
                m_lastId = reply.value();
            w->deleteLater();
        });
        return;
    }
    // The tray needs a widget application; with neither daemon nor tray the notification is not
    // shown.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!m_tray) {
            // The icon is made once and reused; showBadge runs so that its tooltip carries the
            // current count straight away.
            m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
            m_tray->show();
            showBadge();
        }
        m_tray->showMessage(senderName(), body);
    }
}

void DBusLocalNotifier::listenForActions() {
    if (m_listening)
        return;
    // Only a successful connect is remembered, so a failed one is tried again with the next
    // notification.
    m_listening = QDBusConnection::sessionBus().connect(notificationsService, notificationsPath,
                                                        notificationsService, QStringLiteral("ActionInvoked"),
                                                        this, SLOT(onActionInvoked(uint, QString)));
}

void DBusLocalNotifier::onActionInvoked(uint id, const QString &) {
    // Any action of one of our notifications brings the window up, as opening a phone notification does.
    if (id == 0 || id != m_lastId || !m_badgeWindow)
        return;
    m_badgeWindow->show();
    m_badgeWindow->raise();
    m_badgeWindow->activateWindow();
}

void DBusLocalNotifier::setBadgeNumber(int number) {
    // Negative counts are clamped to zero, which removes the suffix.
    m_badge = std::max(0, number);
    showBadge();
}

void DBusLocalNotifier::setBadgeWindow(QWidget *window) {
    m_badgeWindow = window;
    // The title is read once here and becomes the base that showBadge appends the count to.
    m_baseTitle = window ? window->windowTitle() : QString();
    // A window without a title of its own still keeps a name before the count.
    if (window && m_baseTitle.isEmpty())
        m_baseTitle = applicationTitle();
    showBadge();
}

// The window's own title is the name the user knows the client by; notifications carry it too.
QString DBusLocalNotifier::senderName() const {
    return m_baseTitle.isEmpty() ? applicationTitle() : m_baseTitle;
}

void DBusLocalNotifier::showBadge() {
    // Example: a badge of 3 adds " (3)"; zero adds nothing, bringing back the bare title.
    const QString suffix = m_badge > 0 ? QStringLiteral(" (%1)").arg(m_badge) : QString();
    if (m_badgeWindow)
        m_badgeWindow->setWindowTitle(m_baseTitle + suffix);
    if (m_tray)
        m_tray->setToolTip(senderName() + suffix);
}

// On a desktop nothing has to be granted; the requests are answered at once.
void DBusLocalNotifier::requestAuthorization() {}

// The registration calls have nothing to do on a desktop either.
void DBusLocalNotifier::registerUserNotificationSettings() {}

void DBusLocalNotifier::registerForRemoteNotifications() {}

void DBusLocalNotifier::registerForRemoteNotificationTypes() {}
