#include "net/BaseEngine.h"
#include "net/ReachabilityNotifier.h"
#include "net/SettableReachability.h"
#include "net/SystemReachability.h"

#include "core/AppState.h"

#include <QSignalSpy>
#include <QTest>

using Status = Reachability::Status;

class TestReachability : public QObject {
    Q_OBJECT
private slots:
    void init() { AppState::reset(); }
    void cleanup() { Reachability::setFactory({}); }
    void flagFollowsTheReports();
    void anyRouteEngineWritesLast();
    void networkAvailable_data();
    void networkAvailable();
    void networkAvailableUsesFreshMonitors();
    void systemMonitorReportsOnce();
};

void TestReachability::flagFollowsTheReports() {
    SettableReachability monitor;
    BaseEngine engine("example.org", &monitor);
    QCOMPARE(AppState::instance().networkReachable, false);
    // Before any report, an engine allows 8 concurrent requests.
    QCOMPARE(engine.maxConcurrentRequests(), 8);

    struct Step {
        Status status;
        bool reachable;
        int limit;
    };
    // Wi-Fi sets the limit to 6 and cellular (WWAN) sets it to 2.
    const Step steps[] = {
        {Reachability::ViaWiFi, true, 6},
        {Reachability::NotReachable, false, 6}, // nothing held back: the limit stays
        {Reachability::ViaWWAN, true, 2},
    };
    for (const Step &step : steps) {
        monitor.setStatus(step.status);
        // Reports reach the flag through the event loop, so QTRY_COMPARE polls until the flag
        // matches or the wait times out.
        QTRY_COMPARE(AppState::instance().networkReachable, step.reachable);
        QCOMPARE(engine.maxConcurrentRequests(), step.limit);
    }
}

void TestReachability::anyRouteEngineWritesLast() {
    SettableReachability hostMonitor;
    SettableReachability anyRouteMonitor;
    BaseEngine baseEngine("example.org", &hostMonitor);
    BaseEngine baseEngine3("0.0.0.0", &anyRouteMonitor);

    // The host reports Wi-Fi while the any-route monitor still says unreachable: both handlers run on the
    // notification, the any-route engine last, so the flag stays false.
    hostMonitor.setStatus(Reachability::ViaWiFi);
    // The spy is made after setStatus and still sees the notification, so the notification must be
    // delivered later through the event loop, not inside setStatus.
    QSignalSpy spy(ReachabilityNotifier::instance(), &ReachabilityNotifier::reachabilityChanged);
    QVERIFY(spy.wait(1000));
    QCOMPARE(AppState::instance().networkReachable, false);
    // The host engine still took its Wi-Fi limit of 6, even though the flag ends false.
    QCOMPARE(baseEngine.maxConcurrentRequests(), 6);

    // Once the any-route monitor reports cellular, its engine writes true last and takes the limit
    // of 2.
    anyRouteMonitor.setStatus(Reachability::ViaWWAN);
    QTRY_COMPARE(AppState::instance().networkReachable, true);
    QCOMPARE(baseEngine3.maxConcurrentRequests(), 2);
}

void TestReachability::networkAvailable_data() {
    QTest::addColumn<Status>("localWiFi");
    QTest::addColumn<Status>("internet");
    QTest::addColumn<bool>("available");
    // The rows show that either a Wi-Fi report from the local monitor or any route from the
    // internet monitor is enough; both unreachable gives false.
    QTest::newRow("Wi-Fi without internet") << Reachability::ViaWiFi << Reachability::NotReachable << true;
    QTest::newRow("cellular internet") << Reachability::NotReachable << Reachability::ViaWWAN << true;
    QTest::newRow("nothing") << Reachability::NotReachable << Reachability::NotReachable << false;
}

void TestReachability::networkAvailable() {
    QFETCH(Status, localWiFi);
    QFETCH(Status, internet);
    QFETCH(bool, available);
    SettableReachability wifi(localWiFi);
    SettableReachability net(internet);
    QCOMPARE(Reachability::networkAvailable(wifi, net), available);
}

void TestReachability::networkAvailableUsesFreshMonitors() {
    QList<Reachability::Scope> asked;
    // The factory records each scope it is asked for and answers Wi-Fi for LocalWiFi and
    // unreachable otherwise, so the true result comes from the Wi-Fi monitor alone.
    Reachability::setFactory([&asked](Reachability::Scope scope, const QString &) -> Reachability * {
        asked.append(scope);
        return new SettableReachability(scope == Reachability::Scope::LocalWiFi ? Reachability::ViaWiFi
                                                                                : Reachability::NotReachable);
    });
    QVERIFY(Reachability::networkAvailable());
    // The no-argument networkAvailable asks the factory for a LocalWiFi monitor and then an
    // Internet one, in that order.
    QCOMPARE(asked,
             (QList<Reachability::Scope>{Reachability::Scope::LocalWiFi, Reachability::Scope::Internet}));
}

void TestReachability::systemMonitorReportsOnce() {
    // Whatever this machine's network is, the system monitor gives a status and a first report.
    SystemReachability monitor(Reachability::Scope::Host);
    QSignalSpy spy(&monitor, &Reachability::statusChanged);
    QVERIFY(spy.wait(2000));
    // The first signal's argument is a status, and it equals what the monitor reports when asked
    // afterwards.
    QCOMPARE(spy.first().first().value<Status>(), monitor.currentReachabilityStatus());
}

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
