/*
 * Checks NotificationCenter, which delivers named posts carrying a QVariant object to handlers
 * registered against a context QObject. Delivery follows registration order. An observer
 * disappears with its context, or on removal by context, optionally narrowed to one name. When a
 * handler changes the center during delivery, removals and destroyed contexts take effect at once,
 * additions wait for the next post, and a nested post is delivered before the outer one goes on. A
 * post from another thread is delivered on the main thread.
 */
#include "platform/device/NotificationCenter.h"

#include <QtTest>

class TestNotificationCenter : public QObject {
    Q_OBJECT
private slots:
    void deliversInRegistrationOrderWithTheObject();
    void observerGoesWithItsContext();
    void removeByName();
    void handlerRemovesALaterObserver();
    void handlerAddsAnObserver();
    void handlerDestroysContexts();
    void nestedPost();
    void postFromAnotherThreadArrivesOnTheMainThread();
};

void TestNotificationCenter::deliversInRegistrationOrderWithTheObject() {
    NotificationCenter center;
    QObject a, b;
    QStringList seen;
    // b registers first, so it hears the post first even though a is declared first; the "other"
    // observer is not called.
    center.addObserver(&b, "refreshInteger", [&](const QVariant &o) { seen << "b:" + o.toString(); });
    center.addObserver(&a, "refreshInteger", [&](const QVariant &o) { seen << "a:" + o.toString(); });
    center.addObserver(&a, "other", [&](const QVariant &) { seen << "other"; });
    center.post("refreshInteger", QStringLiteral("x"));
    QCOMPARE(seen, (QStringList{"b:x", "a:x"}));
}

void TestNotificationCenter::observerGoesWithItsContext() {
    NotificationCenter center;
    int calls = 0;
    auto *screen = new QObject;
    center.addObserver(screen, "getlocation", [&](const QVariant &) { ++calls; });
    center.post("getlocation");
    delete screen;
    // Deleting the context removes its observer at once, with no call to removeObserver.
    QCOMPARE(center.observerCount("getlocation"), 0);
    center.post("getlocation");
    QCOMPARE(calls, 1);
}

void TestNotificationCenter::removeByName() {
    NotificationCenter center;
    QObject screen;
    QStringList seen;
    center.addObserver(&screen, "one", [&](const QVariant &) { seen << "one"; });
    center.addObserver(&screen, "two", [&](const QVariant &) { seen << "two"; });
    center.removeObserver(&screen, "one");
    center.post("one");
    center.post("two");
    // Without a name, every observer of the context goes, so the second "two" post reaches nobody.
    center.removeObserver(&screen);
    center.post("two");
    QCOMPARE(seen, QStringList{"two"});
}

void TestNotificationCenter::handlerRemovesALaterObserver() {
    NotificationCenter center;
    QObject first, second;
    QStringList seen;
    center.addObserver(&first, "n", [&](const QVariant &) {
        seen << "first";
        // second is removed during delivery of "n", before its turn, so it is skipped on this very
        // post as well as the next one.
        center.removeObserver(&second);
    });
    center.addObserver(&second, "n", [&](const QVariant &) { seen << "second"; });
    center.post("n");
    center.post("n");
    QCOMPARE(seen, (QStringList{"first", "first"}));
}

void TestNotificationCenter::handlerAddsAnObserver() {
    NotificationCenter center;
    QObject first, added;
    QStringList seen;
    center.addObserver(&first, "n", [&](const QVariant &) {
        seen << "first";
        // The count check adds the observer only once. It must not hear the post during which it
        // was added, only the next one.
        if (center.observerCount("n") == 1)
            center.addObserver(&added, "n", [&](const QVariant &) { seen << "added"; });
    });
    center.post("n");
    QCOMPARE(seen, QStringList{"first"});
    center.post("n");
    QCOMPARE(seen, (QStringList{"first", "first", "added"}));
}

void TestNotificationCenter::handlerDestroysContexts() {
    NotificationCenter center;
    auto *self = new QObject;
    auto *later = new QObject;
    QObject survivor;
    QStringList seen;
    // This handler deletes its own context and the next observer's context. Delivery must skip
    // later, go on to survivor, and leave both dead observers gone afterwards.
    center.addObserver(self, "n", [&, self](const QVariant &) {
        seen << "self";
        delete self; // the screen closes itself while being told
        delete later;
    });
    center.addObserver(later, "n", [&](const QVariant &) { seen << "later"; });
    center.addObserver(&survivor, "n", [&](const QVariant &) { seen << "survivor"; });
    center.post("n");
    center.post("n");
    QCOMPARE(seen, (QStringList{"self", "survivor", "survivor"}));
    QCOMPARE(center.observerCount("n"), 1);
}

void TestNotificationCenter::nestedPost() {
    NotificationCenter center;
    QObject a, b;
    QStringList seen;
    center.addObserver(&a, "outer", [&](const QVariant &) {
        seen << "outer-a";
        // The inner post is delivered at once inside the outer handler. inner-b then removes all
        // of b's observers, including b's still-waiting "outer" one, so outer-b never runs.
        center.post("inner");
    });
    center.addObserver(&b, "inner", [&](const QVariant &) {
        seen << "inner-b";
        center.removeObserver(&b);
    });
    center.addObserver(&b, "outer", [&](const QVariant &) { seen << "outer-b"; });
    center.post("outer");
    QCOMPARE(seen, (QStringList{"outer-a", "inner-b"}));
    QCOMPARE(center.observerCount("outer"), 1);
}

void TestNotificationCenter::postFromAnotherThreadArrivesOnTheMainThread() {
    // The shared default center is used; screen's destruction at the end of the test removes its
    // observer from it.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject screen;
    QThread *deliveredOn = nullptr;
    center.addObserver(&screen, "fromWorker",
                       [&](const QVariant &) { deliveredOn = QThread::currentThread(); });
    QThread *worker = QThread::create([&] { center.post("fromWorker"); });
    worker->start();
    worker->wait();
    delete worker;
    // The worker has finished, but delivery waits for the main thread's event loop, which
    // QTRY_VERIFY spins.
    QTRY_VERIFY(deliveredOn != nullptr);
    QCOMPARE(deliveredOn, QCoreApplication::instance()->thread());
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
