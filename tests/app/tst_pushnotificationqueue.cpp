#include "app/PushNotificationQueue.h"

#include <QtTest>

#include <map>

namespace {

using Arrivals = QList<qint64>;

// Feeds messages "m0", "m1", ... at their arrival times (those of one time in one call, as one turn of the
// event loop delivers them) and asks for the due notices whenever the queue says the next is due, as the
// receiver's timer does. Each notice reads "m3@1400" (a message of its own, released at 1400 ms) or
// "4@1300" (a burst of four).
QStringList released(const Arrivals &arrivals) {
    std::map<qint64, QList<OfMessage>> turns;
    for (int i = 0; i < arrivals.size(); ++i) {
        OfMessage message;
        message.msgtitle = QStringLiteral("m%1").arg(i);
        turns[arrivals[i]].append(message);
    }
    PushNotificationQueue queue;
    queue.setDelayMs(1000);
    QStringList notices;
    auto turn = turns.begin();
    while (turn != turns.end() || queue.nextDueMs() >= 0) {
        const qint64 due = queue.nextDueMs();
        if (turn != turns.end() && (due < 0 || turn->first <= due)) {
            queue.add(turn->second, turn->first);
            ++turn;
            continue;
        }
        for (const PushNotificationQueue::Notice &notice : queue.takeDue(due)) {
            notices << (notice.burstCount > 0
                            ? QStringLiteral("%1@%2").arg(notice.burstCount).arg(due)
                            : QStringLiteral("%1@%2").arg(notice.message.msgtitle).arg(due));
        }
    }
    return notices;
}

} // namespace

class TestPushNotificationQueue : public QObject {
    Q_OBJECT
private slots:
    void releasesEachMessageOrOneNoticePerBurst_data() {
        QTest::addColumn<Arrivals>("arrivals");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("one message") << Arrivals{250} << QStringList{"m0@1250"};
        QTest::newRow("three within a second")
            << Arrivals{0, 100, 200} << QStringList{"m0@1000", "m1@1100", "m2@1200"};
        QTest::newRow("four within a second") << Arrivals{0, 100, 200, 300} << QStringList{"4@1300"};
        QTest::newRow("four in one turn") << Arrivals{40, 40, 40, 40} << QStringList{"4@1040"};
        QTest::newRow("four, the last a full second after the first")
            << Arrivals{0, 100, 200, 1000} << QStringList{"m0@1000", "m1@1100", "m2@1200", "m3@2000"};
        QTest::newRow("steady, three in every second")
            << Arrivals{0, 400, 800, 1200, 1600}
            << QStringList{"m0@1000", "m1@1400", "m2@1800", "m3@2200", "m4@2600"};
        QTest::newRow("messages before and after a burst")
            << Arrivals{0, 2000, 2010, 2020, 2030, 2040, 5000} << QStringList{"m0@1000", "5@3040", "m6@6000"};
        QTest::newRow("a burst takes in the messages just before it")
            << Arrivals{0, 500, 900, 950} << QStringList{"4@1950"};
        QTest::newRow("a message released before the burst it leads into")
            << Arrivals{0, 900, 1100, 1150, 1200} << QStringList{"m0@1000", "4@2200"};
        // The burst's notice waits for the message after it: that one could still have joined the burst.
        QTest::newRow("ordinary messages right after a burst")
            << Arrivals{0, 10, 20, 30, 800, 1600, 2400} << QStringList{"5@2600", "m5@2600", "m6@3400"};
        QTest::newRow("two bursts a quiet second apart")
            << Arrivals{0, 1, 2, 3, 2000, 2001, 2002, 2003} << QStringList{"4@1003", "4@3003"};
    }
    void releasesEachMessageOrOneNoticePerBurst() {
        QFETCH(Arrivals, arrivals);
        QFETCH(QStringList, notices);
        QCOMPARE(released(arrivals), notices);
    }

    // Ten thousand in one turn, then a second of silence: one notice, released once, in one pass.
    void floodIsOneNotice() {
        PushNotificationQueue queue;
        queue.setDelayMs(1000);
        queue.add(QList<OfMessage>(10000), 5);
        QVERIFY(queue.takeDue(1004).isEmpty());
        const QList<PushNotificationQueue::Notice> notices = queue.takeDue(1005);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().burstCount, 10000);
        QCOMPARE(queue.nextDueMs(), -1);
    }
};

QTEST_MAIN(TestPushNotificationQueue)
#include "tst_pushnotificationqueue.moc"
