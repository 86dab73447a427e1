/*
 * Checks the local notifiers. The recording one logs calls and fires scheduled notifications on a
 * timer, and a global instance switch selects which notifier is used. The D-Bus one shows a badge
 * count in a window title and sends notifications to the freedesktop notification service. The
 * D-Bus tests put a fake daemon on the session bus and skip when there is no bus, or when a real
 * daemon runs or can be started. Clock's scale shortens delays, and cleanup restores both the
 * scale and the installed instance because they are shared across tests.
 */
#include "core/Clock.h"
#include "platform/device/DBusLocalNotifier.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "tests/support/RequiredService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QWidget>
#include <QtTest>

namespace {

// Stands in for the desktop's notification daemon on the session bus.
class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Each Notify call appends to the sender and body lists, while actions and hints keep only the
    // latest call's values.
    QStringList bodies;
    QStringList senders;
    QStringList actions;
    QVariantMap hints;

public slots:
    // Arguments follow that interface's Notify method: application name, replaced id, icon,
    // summary, body, actions, hints and timeout, with unused ones left unnamed. The returned id is
    // the number of calls so far, so the first notification gets 1.
    uint Notify(const QString &sender, uint, const QString &, const QString &, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int) {
        senders << sender;
        bodies << body;
        this->actions = actions;
        this->hints = hints;
        return uint(bodies.size());
    }
};

} // namespace

class TestLocalNotifier : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void scheduledNotificationFiresAfterItsDelay();
    void badgeIsKeptAndZeroClears();
    void installedInstanceIsUsed();
    void badgeShowsInTheWindowTitle();
    void bodyIsEscapedForTheDaemon();
    void notificationReachesTheDaemon();
    void daemonPresenceIsWatched();
};

// Clock's scale and the installed notifier outlive a test. Without this reset, a test that fails
// midway would leave timers sped up or a destroyed notifier installed.
void TestLocalNotifier::cleanup() {
    Clock::setScale(1.0);
    LocalNotifier::setInstance(nullptr);
}

void TestLocalNotifier::scheduledNotificationFiresAfterItsDelay() {
    // At scale 0.05 the 1000 ms delay becomes about 50 ms, well inside the 2000 ms wait.
    Clock::setScale(0.05);
    RecordingLocalNotifier notifier;
    QSignalSpy fired(&notifier, &RecordingLocalNotifier::notificationFired);
    QElapsedTimer elapsed;
    elapsed.start();
    // Scheduling only records the call: the badge stays 0 until the notification fires, and then
    // takes the requested 3.
    notifier.scheduleNotification({QStringLiteral("新消息"), QString(), false, 3}, 1000);
    QCOMPARE(notifier.callNames(), QStringList{"scheduleNotification"});
    QCOMPARE(notifier.badgeNumber(), 0);
    QVERIFY(fired.wait(2000));
    // The notification must not arrive before the scaled delay, less one millisecond of slack.
    QVERIFY(elapsed.elapsed() >= Clock::scaled(1000) - 1);
    const auto firedCalls = notifier.fired();
    QCOMPARE(firedCalls.size(), 1);
    QCOMPARE(firedCalls.first().body, QStringLiteral("新消息"));
    QCOMPARE(firedCalls.first().badge, 3);
    QVERIFY(firedCalls.first().at >= notifier.calls().first().at);
    QCOMPARE(notifier.badgeNumber(), 3);
}

void TestLocalNotifier::badgeIsKeptAndZeroClears() {
    RecordingLocalNotifier notifier;
    notifier.setBadgeNumber(3);
    QCOMPARE(notifier.badgeNumber(), 3);
    notifier.setBadgeNumber(0);
    QCOMPARE(notifier.badgeNumber(), 0);
    QCOMPARE(notifier.callNames(), (QStringList{"setBadgeNumber", "setBadgeNumber"}));
}

void TestLocalNotifier::installedInstanceIsUsed() {
    RecordingLocalNotifier notifier;
    LocalNotifier::setInstance(&notifier);
    LocalNotifier::instance().requestAuthorization();
    QCOMPARE(notifier.callNames(), QStringList{"requestAuthorization"});
    // Once the installed notifier is removed, instance() must hand back some other notifier, never
    // the one just uninstalled.
    LocalNotifier::setInstance(nullptr);
    QVERIFY(&LocalNotifier::instance() != &notifier);
}

void TestLocalNotifier::badgeShowsInTheWindowTitle() {
    DBusLocalNotifier notifier;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Venora"));
    notifier.setBadgeWindow(&window);
    notifier.setBadgeNumber(3);
    // The count is appended in parentheses, and zero restores the bare title.
    QCOMPARE(window.windowTitle(), QStringLiteral("Venora (3)"));
    notifier.setBadgeNumber(0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Venora"));
    QCOMPARE(notifier.badgeNumber(), 0);
}

void TestLocalNotifier::bodyIsEscapedForTheDaemon() {
    QCOMPARE(DBusLocalNotifier::escapedBody(QStringLiteral("<b>积分</b> & <a href=\"x\">")),
             QStringLiteral("&lt;b&gt;积分&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;"));
}

void TestLocalNotifier::notificationReachesTheDaemon() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    VENORA_REQUIRE_SERVICE(bus.isConnected(), QStringLiteral("a D-Bus session bus"));
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    // The fake may take the service name only when nobody holds it and the bus cannot start anyone
    // for it; otherwise a real daemon could receive the test's notification.
    if (bus.interface()->isServiceRegistered(service))
        QSKIP("a notification daemon already runs on this bus");
    if (bus.interface()->activatableServiceNames().value().contains(service))
        QSKIP("the bus starts a notification daemon of its own");
    FakeNotificationDaemon daemon;
    // The object is exported before the name is claimed, so a caller that reaches the name finds
    // the Notify slot.
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(service));
    // The guard releases the name and the object however the test returns, including on a failed
    // check, so a later test never finds the fake still on the bus.
    const auto unregister = qScopeGuard([&] {
        bus.unregisterService(service);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    });
    Clock::setScale(0.01);
    DBusLocalNotifier notifier;
    QWidget window;
    window.setWindowTitle(QStringLiteral("积点通"));
    notifier.setBadgeWindow(&window);
    QVERIFY(notifier.notificationServiceAvailable());
    notifier.scheduleNotification(
        {QStringLiteral("<b>1 < 2</b>"), QStringLiteral("查看你的未读消息"), true, 2}, 1000);
    // Spins the event loop until the fake's first id, 1, has come back to the notifier.
    QTRY_COMPARE(notifier.lastNotificationId(), 1u);
    // The body arrives escaped as escapedBody does it. The request's second field shows up as the
    // label of the "default" action, and this request also carries the sound-name hint.
    QCOMPARE(daemon.bodies, QStringList{"&lt;b&gt;1 &lt; 2&lt;/b&gt;"});
    // The daemon shows the client's own name, not its program name, even with a count in the title.
    QCOMPARE(daemon.senders, QStringList{"积点通"});
    QCOMPARE(daemon.actions, (QStringList{"default", "查看你的未读消息"}));
    QCOMPARE(daemon.hints.value("sound-name").toString(), QString("message-new-instant"));
    // The badge takes the request's 2 once the notification has gone out.
    QCOMPARE(notifier.badgeNumber(), 2);
}

// The daemon's presence is watched, not asked for before every notification: the answer is what the bus
// last said, and changes when the bus tells that the daemon went or came.
void TestLocalNotifier::daemonPresenceIsWatched() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    VENORA_REQUIRE_SERVICE(bus.isConnected(), QStringLiteral("a D-Bus session bus"));
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    if (bus.interface()->isServiceRegistered(service) ||
        bus.interface()->activatableServiceNames().value().contains(service))
        QSKIP("a notification daemon of the desktop runs or can be started on this bus");
    DBusLocalNotifier notifier;
    // With no daemon on the bus, the notifier starts out unavailable.
    QVERIFY(!notifier.notificationServiceAvailable());

    FakeNotificationDaemon daemon;
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                               QDBusConnection::ExportAllSlots));
    // The guard is made before the name is claimed, so the exported object is removed even if
    // registerService fails.
    const auto unregister = qScopeGuard([&] {
        bus.unregisterService(service);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    });
    QVERIFY(bus.registerService(service));
    // Until the bus's word is read on the event loop, the last answer holds: nothing asked the bus.
    QVERIFY(!notifier.notificationServiceAvailable());
    QTRY_VERIFY(notifier.notificationServiceAvailable());
    // Even a zero delay goes through the event loop, so the body is awaited with QTRY.
    notifier.scheduleNotification({QStringLiteral("积分到账"), QString(), false, 0}, 0);
    QTRY_COMPARE(daemon.bodies, QStringList{"积分到账"});

    QVERIFY(bus.unregisterService(service));
    // Right after the name is released, the last answer still holds, for the same reason as above.
    QVERIFY(notifier.notificationServiceAvailable());
    QTRY_VERIFY(!notifier.notificationServiceAvailable());
}

QTEST_MAIN(TestLocalNotifier)
#include "tst_localnotifier.moc"
