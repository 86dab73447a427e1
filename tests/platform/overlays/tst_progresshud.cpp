/*
 * Drives the global ProgressHUD through single operations and short sequences, then checks its
 * resulting state: whether it shows, its mark, touch blocking, status text, its hide time, and
 * whether the window's "progressHUD" widget is visible. A fixed clock makes the expected hide time
 * exact, and the harness time scale decides whether timed hiding can fire during a test.
 * Operations take effect later, in call order, so each test either flushes them or waits. Two
 * further tests check that a blocking HUD takes clicks from the screen under it and that the
 * turning spinner repaints only itself.
 */
#include "core/Clock.h"
#include "platform/overlays/ProgressHUD.h"
#include "tests/support/app/AppHarness.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Mark = ProgressHUD::Mark;
Q_DECLARE_METATYPE(ProgressHUD::Mark)

namespace {
// The fixed instant the clock returns in the operations test, so an expected hide time is Start
// plus the row's milliseconds; for example 1500 gives 09:00:01.5.
const QDateTime Start = QDateTime(QDate(2024, 5, 1), QTime(9, 0));

// One operation, written as "name" or "name:seconds".
void apply(const QString &operation) {
    const QString name = operation.section(':', 0, 0);
    const double seconds = operation.section(':', 1, 1).toDouble();
    if (name == "show")
        ProgressHUD::show("加载中...");
    else if (name == "showNonBlocking")
        ProgressHUD::showNonBlocking("加载中...");
    else if (name == "showError")
        ProgressHUD::showError("网络异常,请重试!", seconds);
    else if (name == "showSuccess")
        ProgressHUD::showSuccess("提交成功", seconds);
    else if (name == "dismiss")
        ProgressHUD::dismiss();
    else if (name == "dismissWithError")
        ProgressHUD::dismissWithError("请求失败", seconds);
    else if (name == "dismissWithSuccess")
        ProgressHUD::dismissWithSuccess("完成", seconds);
    else
        qFatal("unknown operation %s", qPrintable(operation));
}
// Counts the paint events of the widget it filters.
class PaintCounter : public QObject {
public:
    // The counter is not owned: it points at a local int of the test, which must outlive the
    // filter.
    explicit PaintCounter(int *count)
        : m_count(count) {}
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++*m_count;
        // Returning false lets the paint still reach the widget, so counting changes nothing on
        // screen.
        return false;
    }

private:
    int *m_count;
};
} // namespace

class TestProgressHUD : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void operationsApplyLaterInCallOrder();
    void timedHidingHides();
    void busyDuringAnErrorCountdownStays();
    void blockingSwallowsTouches();
    void theTurningSpinnerRepaintsOnlyItself();
};

void TestProgressHUD::operations_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<bool>("blocks");
    QTest::addColumn<int>("hidesAfterMs"); // -1: no timed hiding pending
    QTest::addColumn<QString>("status");

    const QStringList hidden;
    const QStringList busy{"show"};
    const QStringList loose{"showNonBlocking"};
    // This start leaves a 2.5 s countdown pending, so the rows built on it show whether the next
    // operation replaces, restarts or clears that countdown.
    const QStringList error{"showError:2.5"};

    QTest::newRow("hidden, show") << hidden << "show" << true << Mark::Spinner << true << -1 << "加载中...";
    QTest::newRow("hidden, non-blocking")
        << hidden << "showNonBlocking" << true << Mark::Spinner << false << -1 << "加载中...";
    QTest::newRow("hidden, error") << hidden << "showError:1.5" << true << Mark::Error << false << 1500
                                   << "网络异常,请重试!";
    QTest::newRow("hidden, success") << hidden << "showSuccess:2" << true << Mark::Success << false << 2000
                                     << "提交成功";
    QTest::newRow("hidden, dismiss") << hidden << "dismiss" << false << Mark::None << false << -1 << "";
    // Show then dismiss leaves nothing showing, so dismissWithError has nothing to turn into an
    // error mark and the HUD stays hidden.
    QTest::newRow("late dismiss with error shows nothing")
        << QStringList{"show", "dismiss"} << "dismissWithError:1" << false << Mark::None << false << -1 << "";
    QTest::newRow("hidden, dismiss with success")
        << hidden << "dismissWithSuccess:1.5" << false << Mark::None << false << -1 << "";
    // A new showError drops the busy HUD's blocking, whereas dismissWithError in the next rows
    // keeps whatever blocking the busy HUD had.
    QTest::newRow("error over blocking busy lets touches pass")
        << busy << "showError:2" << true << Mark::Error << false << 2000 << "网络异常,请重试!";
    QTest::newRow("busy, dismiss with error keeps blocking")
        << busy << "dismissWithError:1.5" << true << Mark::Error << true << 1500 << "请求失败";
    QTest::newRow("non-blocking busy, dismiss with error stays non-blocking")
        << loose << "dismissWithError:1" << true << Mark::Error << false << 1000 << "请求失败";
    QTest::newRow("busy, dismiss with success")
        << busy << "dismissWithSuccess:1.5" << true << Mark::Success << true << 1500 << "完成";
    QTest::newRow("busy, dismiss") << busy << "dismiss" << false << Mark::None << false << -1 << "";
    // Busy after an error clears the pending hide time (-1), so the old countdown cannot take the
    // spinner away.
    QTest::newRow("busy during an error countdown stays")
        << error << "show" << true << Mark::Spinner << true << -1 << "加载中...";
    QTest::newRow("non-blocking busy during an error countdown stays")
        << error << "showNonBlocking" << true << Mark::Spinner << false << -1 << "加载中...";
    QTest::newRow("new error restarts the countdown")
        << error << "showError:1" << true << Mark::Error << false << 1000 << "网络异常,请重试!";
    QTest::newRow("error, dismiss with success replaces the countdown")
        << error << "dismissWithSuccess:1.5" << true << Mark::Success << false << 1500 << "完成";
    QTest::newRow("error, dismiss") << error << "dismiss" << false << Mark::None << false << -1 << "";
    QTest::newRow("blocking busy replaces non-blocking")
        << loose << "show" << true << Mark::Spinner << true << -1 << "加载中...";
}

void TestProgressHUD::operations() {
    QFETCH(QStringList, before);
    QFETCH(QString, operation);
    QFETCH(bool, visible);
    QFETCH(Mark, mark);
    QFETCH(bool, blocks);
    QFETCH(int, hidesAfterMs);
    QFETCH(QString, status);

    // Real durations: no timed hiding can fire while the table row runs.
    AppHarness harness(AppHarness::Options{1.0, true});
    // With now fixed, hidesAt equals Start plus the row's seconds in ms; for example
    // "showError:1.5" expects Start + 1500 ms.
    Clock::setNowFunction([] { return Start; });
    for (const QString &step : before)
        apply(step);
    apply(operation);
    // Operations only queue (see operationsApplyLaterInCallOrder); flush applies them all before
    // the checks.
    ProgressHUD::flush();

    QCOMPARE(ProgressHUD::isShowing(), visible);
    QCOMPARE(ProgressHUD::mark(), mark);
    QCOMPARE(ProgressHUD::blocksTouches(), blocks);
    QCOMPARE(ProgressHUD::status(), status);
    QCOMPARE(ProgressHUD::hidesAt(), hidesAfterMs < 0 ? QDateTime() : Start.addMSecs(hidesAfterMs));
    // The view may not exist at all while nothing has been shown, so null counts as hidden.
    QWidget *view = harness.window()->findChild<QWidget *>("progressHUD");
    QCOMPARE(view && view->isVisible(), visible);
}

void TestProgressHUD::operationsApplyLaterInCallOrder() {
    AppHarness harness(AppHarness::Options{1.0, true});
    ProgressHUD::show("加载中...");
    // show only queues, so the HUD is not yet showing when the call returns.
    QVERIFY(!ProgressHUD::isShowing());
    ProgressHUD::dismiss();
    ProgressHUD::showError("网络异常,请重试!", 1.0);
    // The three queued calls apply in order, so the last one, the error, decides the final state.
    QTRY_VERIFY(ProgressHUD::isShowing());
    QCOMPARE(ProgressHUD::mark(), Mark::Error);
}

void TestProgressHUD::timedHidingHides() {
    // Scale 0.01 turns the 2 s success into about 20 ms, well inside the 1000 ms wait below.
    AppHarness harness(AppHarness::Options{0.01, true});
    ProgressHUD::showSuccess("提交成功", 2.0);
    QTRY_VERIFY(ProgressHUD::isShowing());
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressHUD::isShowing(), 1000);
    // Once hidden, no hide time stays pending, and the widget is either gone or hidden.
    QVERIFY(!ProgressHUD::hidesAt().isValid());
    QVERIFY(!harness.window()->findChild<QWidget *>("progressHUD") ||
            !harness.window()->findChild<QWidget *>("progressHUD")->isVisible());
}

void TestProgressHUD::busyDuringAnErrorCountdownStays() {
    AppHarness harness(AppHarness::Options{0.01, true});
    ProgressHUD::showError("网络异常,请重试!", 1.0); // 10 ms after the scale
    ProgressHUD::show("加载中...");
    ProgressHUD::flush();
    // 60 ms is past the error's scaled 10 ms, so a leftover countdown would have hidden the
    // spinner by now.
    QTest::qWait(60);
    QVERIFY(ProgressHUD::isShowing());
    QCOMPARE(ProgressHUD::mark(), Mark::Spinner);
}

void TestProgressHUD::blockingSwallowsTouches() {
    AppHarness harness(AppHarness::Options{1.0, true});
    auto *screen = new ViewController;
    auto *button = new QPushButton("提交", screen);
    button->setGeometry(100, 100, 100, 40);
    harness.setRoot(screen);
    // A point inside the button, in window coordinates; childAt there tells which widget a touch
    // at that spot would reach.
    const QPoint inWindow = button->mapTo(harness.window(), QPoint(50, 20));
    QCOMPARE(harness.window()->childAt(inWindow), button);

    ProgressHUD::show("加载中...");
    QCOMPARE(harness.hud().blocksTouches, true);
    // While the HUD blocks, its widget lies over the button at that point.
    QCOMPARE(harness.window()->childAt(inWindow)->objectName(), QString("progressHUD"));

    ProgressHUD::showError("网络异常,请重试!", 2.5);
    // The error mark does not block, so the point reaches the button again although the HUD still
    // shows.
    QCOMPARE(harness.hud().blocksTouches, false);
    QCOMPARE(harness.window()->childAt(inWindow), button);

    ProgressHUD::dismiss();
    QCOMPARE(harness.hud().showing, false);
    QCOMPARE(harness.window()->childAt(inWindow), button);
}

// Each turn of the spinner paints the spinner again, not the screen under the rest of the HUD.
void TestProgressHUD::theTurningSpinnerRepaintsOnlyItself() {
    AppHarness harness(AppHarness::Options{1.0, true});
    auto *screen = new ViewController;
    auto *corner = new QPushButton("提交", screen);
    corner->setGeometry(10, 10, 100, 40);
    harness.setRoot(screen);
    ProgressHUD::show("加载中...");
    // Lets the HUD's first paints pass, so only the spinner's turning is counted afterwards.
    AppHarness::settle(200);
    int painted = 0;
    PaintCounter counter(&painted);
    corner->installEventFilter(&counter);
    QWidget *hud = harness.window()->findChild<QWidget *>("progressHUD");
    QVERIFY(hud && hud->isVisible());
    int hudPainted = 0;
    PaintCounter hudCounter(&hudPainted);
    hud->installEventFilter(&hudCounter);
    AppHarness::settle(500);
    // 500 ms of turning gives at least three HUD paints while the button elsewhere in the window
    // gets none.
    QVERIFY(hudPainted >= 3);
    QCOMPARE(painted, 0);
    ProgressHUD::dismiss();
}

QTEST_MAIN(TestProgressHUD)
#include "tst_progresshud.moc"
