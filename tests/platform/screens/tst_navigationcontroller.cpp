/*
 * Checks NavigationController against the life-cycle hooks that RecordingScreen writes to a shared
 * log: the order of load, will and did calls on push, pop, replacement, presentation and
 * dismissal, and which screens are deleted or reported as leaving afterwards. Further tests cover
 * pushes requested while another transition runs or while a stack is covered, the bar tracking the
 * top screen, the standard back button, clicks that arrive during a slide, and focus kept away
 * from covered screens. Screens are built here and handed to the harness, whose options set how
 * long transitions take.
 */
#include "RecordingScreen.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/PhoneWindow.h"
#include "tests/support/app/AppHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestNavigationController : public QObject {
    Q_OBJECT
private slots:
    void rootAppearsWhenTheWindowShows();
    void widgetsMadeWhileLoadingShowWithTheRoot();
    void pushAndPopCallTheHooksInOrder_data();
    void pushAndPopCallTheHooksInOrder();
    void popToRootAndReplaceDeleteTheRemovedScreens();
    void presentAndDismissASecondStack();
    void pushOnACoveredStackWaitsForTheDismissal();
    void screenPushingWhileItLoadsEndsOnTop_data();
    void screenPushingWhileItLoadsEndsOnTop();
    void transitionStartedDuringAnotherFinishesTheFirst();
    void barFollowsTheTopScreen();
    void standardBackButtonPops();
    void clicksDuringATransitionAreIgnored();
    void coveredScreensTakeNoFocus_data();
    void coveredScreensTakeNoFocus();
    void screensThatLeaveAreReported();
};

namespace {
// A click as a user makes it: at the widget's place in the window, to whatever lies there.
void clickAt(QWidget *widget, bool twice = false) {
    QWindow *window = widget->window()->windowHandle();
    // Maps the widget's centre into window coordinates and clicks the QWindow there, so the click
    // goes to whatever widget lies on top at that point, such as a sliding screen, and not
    // straight to this widget.
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
}
} // namespace

void TestNavigationController::rootAppearsWhenTheWindowShows() {
    // The test shows the window itself further down, after the stack is set.
    AppHarness harness(AppHarness::Options{0.0, false});
    QStringList log;
    harness.navigationController()->setViewControllers({new RecordingScreen("A", &log)}, false);
    // Nothing loads before the window shows.
    QVERIFY(log.isEmpty());
    harness.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
    // Once the window is exposed, all three hooks arrive in the order load, willAppear, didAppear.
    QCOMPARE(log, QStringList({"A:load", "A:willAppear", "A:didAppear"}));
}

namespace {
class ScreenMakingAChild : public ViewController {
public:
    QWidget *child = nullptr;
    // Made in viewDidLoad, after setViewControllers; the test checks it becomes visible along with
    // the window.
    void viewDidLoad() override { child = new QWidget(this); }
};
} // namespace

void TestNavigationController::widgetsMadeWhileLoadingShowWithTheRoot() {
    AppHarness harness(AppHarness::Options{0.0, false});
    auto *screen = new ScreenMakingAChild;
    harness.navigationController()->setViewControllers({screen}, false);
    harness.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
    QVERIFY(screen->child);
    QVERIFY(screen->child->isVisible());
}

void TestNavigationController::pushAndPopCallTheHooksInOrder_data() {
    QTest::addColumn<bool>("animated");
    QTest::newRow("immediate") << false;
    QTest::newRow("animated") << true;
}

void TestNavigationController::pushAndPopCallTheHooksInOrder() {
    QFETCH(bool, animated);
    // 0.05 lets the push run as an animation the test can inspect midway; the checks made midway
    // run only for the animated row.
    AppHarness harness(AppHarness::Options{animated ? 0.05 : 0.0, true});
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    harness.setRoot(new RecordingScreen("A", &log));
    // Drops the root's own hooks, so the log holds only those of the push.
    log.clear();

    QPointer<ViewController> b = new RecordingScreen("B", &log);
    navigation->pushViewController(b, true);
    // B is already the top of the stack when the push returns, before the slide ends.
    QCOMPARE(navigation->topViewController(), b.data());
    QCOMPARE(navigation->viewControllers().size(), 2);
    if (animated) {
        QVERIFY(navigation->isInTransition());
        // Midway only the will hooks have run, and B loads before A hears anything.
        QCOMPARE(log, QStringList({"B:load", "A:willDisappear", "B:willAppear"}));
    }
    QTRY_VERIFY(!navigation->isInTransition());
    QCOMPARE(log,
             QStringList({"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
    QVERIFY(b->isVisible());
    // After the slide, B rests at its container's origin.
    QCOMPARE(b->pos(), QPoint(0, 0));

    log.clear();
    QCOMPARE(navigation->popViewController(true), b.data());
    QTRY_VERIFY(!navigation->isInTransition());
    QCOMPARE(log, QStringList({"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    // The popped screen is deleted later, not within popViewController, hence the wait.
    QTRY_VERIFY(b.isNull());
    QCOMPARE(navigation->viewControllers().size(), 1);
    // The root stays: popping it does nothing.
    QCOMPARE(navigation->popViewController(false), nullptr);
}

void TestNavigationController::popToRootAndReplaceDeleteTheRemovedScreens() {
    AppHarness harness;
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    QPointer<ViewController> a = new RecordingScreen("A", &log);
    QPointer<ViewController> b = new RecordingScreen("B", &log);
    QPointer<ViewController> c = new RecordingScreen("C", &log);
    harness.setRoot(a);
    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    log.clear();

    navigation->popToRootViewController(false);
    // The screen in between leaves without ever having appeared again.
    QCOMPARE(log, QStringList({"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}));
    // B and C are only gone after the harness settles.
    AppHarness::settle();
    QVERIFY(b.isNull());
    QVERIFY(c.isNull());

    log.clear();
    QPointer<ViewController> d = new RecordingScreen("D", &log);
    // Replacing the whole stack moves from A to D like a push and deletes A; D's
    // navigationController then points at this stack.
    navigation->setViewControllers({d}, false);
    QCOMPARE(log,
             QStringList({"D:load", "A:willDisappear", "D:willAppear", "A:didDisappear", "D:didAppear"}));
    AppHarness::settle();
    QVERIFY(a.isNull());
    QCOMPARE(navigation->viewControllers(), QList<ViewController *>({d.data()}));
    QCOMPARE(d->navigationController(), navigation);
}

void TestNavigationController::presentAndDismissASecondStack() {
    AppHarness harness;
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    harness.setRoot(new RecordingScreen("A", &log));
    log.clear();

    auto *c = new RecordingScreen("C", &log);
    QPointer<NavigationController> presented = new NavigationController(c);
    bool presentedDone = false;
    // Under this harness's default options the completion has run before presentViewController
    // returns, so the flag can be checked at once.
    navigation->presentViewController(presented, true, [&] { presentedDone = true; });
    QVERIFY(presentedDone);
    QCOMPARE(log,
             QStringList({"C:load", "A:willDisappear", "C:willAppear", "A:didDisappear", "C:didAppear"}));
    QCOMPARE(navigation->presentedController(), presented.data());
    QCOMPARE(presented->presentingController(), navigation);
    QCOMPARE(navigation->visibleViewController(), c);
    QCOMPARE(harness.topViewController(), c);
    QVERIFY(presented->isVisible());
    // The presented stack covers the presenting one exactly.
    QCOMPARE(presented->geometry(), navigation->rect());

    // A second stack cannot be presented over the same one.
    QTest::ignoreMessage(QtWarningMsg, "presentViewController: a stack is already presented here");
    // Rejected with the warning above; the first presented stack stays.
    navigation->presentViewController(new RecordingScreen("X", &log), false);
    QCOMPARE(navigation->presentedController(), presented.data());

    log.clear();
    // Dismissing from inside the presented stack dismisses that stack.
    c->dismissViewController(true);
    QCOMPARE(log, QStringList({"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}));
    QVERIFY(navigation->presentedController() == nullptr);
    AppHarness::settle();
    // The dismissed stack is deleted later, once the harness settles.
    QVERIFY(presented.isNull());
}

void TestNavigationController::pushOnACoveredStackWaitsForTheDismissal() {
    AppHarness harness;
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    harness.setRoot(new RecordingScreen("A", &log));
    // A single screen can be presented as well as a whole stack.
    navigation->presentViewController(new RecordingScreen("C", &log), false);
    log.clear();

    auto *home = new RecordingScreen("Home", &log);
    navigation->pushViewController(home, true);
    // The push on the covered stack is held back: no hook runs while C covers it.
    QVERIFY(log.isEmpty());

    log.clear();
    navigation->dismissViewController(false);
    // On dismissal the held push runs instead of A showing again, so A gets no hooks and Home
    // appears straight from C.
    QCOMPARE(log, QStringList({"Home:load", "C:willDisappear", "Home:willAppear", "C:didDisappear",
                               "Home:didAppear"}));
    QCOMPARE(harness.topViewController(), home);
}

namespace {
// Pushes a further screen from one of its own hooks, as a page that forwards at once does.
class ForwardingScreen : public RecordingScreen {
public:
    ForwardingScreen(const QString &hook, QStringList *log)
        : RecordingScreen("Home", log)
        , m_hook(hook)
        , m_log(log) {}
    void viewDidLoad() override {
        RecordingScreen::viewDidLoad();
        forwardIf("load");
    }
    void viewWillAppear(bool animated) override {
        RecordingScreen::viewWillAppear(animated);
        forwardIf("willAppear");
    }

private:
    void forwardIf(const QString &hook) {
        // Pushes only while the stack holds fewer than three screens, so once root, Home and Scan
        // are in place a later run of the same hook pushes nothing more.
        if (hook == m_hook && navigationController() && navigationController()->viewControllers().size() < 3)
            navigationController()->pushViewController(new RecordingScreen("Scan", m_log), false);
    }
    QString m_hook;
    // A copy of its own, since the base's log pointer is private.
    QStringList *m_log;
};
} // namespace

void TestNavigationController::screenPushingWhileItLoadsEndsOnTop_data() {
    QTest::addColumn<QString>("hook");
    QTest::newRow("from viewDidLoad") << "load";
    QTest::newRow("from viewWillAppear") << "willAppear";
}

void TestNavigationController::screenPushingWhileItLoadsEndsOnTop() {
    QFETCH(QString, hook);
    AppHarness harness;
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    harness.setRoot(new RecordingScreen("A", &log));
    log.clear();

    auto *home = new ForwardingScreen(hook, &log);
    navigation->pushViewController(home, true);
    // The push made inside Home's hook has completed by the time the outer push returns, leaving
    // A, Home and Scan.
    QCOMPARE(navigation->viewControllers().size(), 3);
    ViewController *scan = navigation->topViewController();
    QCOMPARE(scan->objectName(), QString("Scan"));
    QCOMPARE(navigation->navigationBar()->titleText(), QString("Scan"));
    QVERIFY(scan->isVisible());
    QVERIFY(!home->isVisible());
    // The first transition ends before the second begins.
    QCOMPARE(log, QStringList({"Home:load", "A:willDisappear", "Home:willAppear", "A:didDisappear",
                               "Home:didAppear", "Scan:load", "Home:willDisappear", "Scan:willAppear",
                               "Home:didDisappear", "Scan:didAppear"}));
}

void TestNavigationController::transitionStartedDuringAnotherFinishesTheFirst() {
    // Scale 1.0 makes B's animated push long enough that it is still running when C is pushed.
    AppHarness harness(AppHarness::Options{1.0, true});
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    harness.setRoot(new RecordingScreen("A", &log));
    log.clear();

    navigation->pushViewController(new RecordingScreen("B", &log), true);
    navigation->pushViewController(new RecordingScreen("C", &log), false);
    // The second push first finishes B's running transition, calling its remaining did hooks, then
    // runs C's at once.
    QCOMPARE(log,
             QStringList({"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear",
                          "C:load", "B:willDisappear", "C:willAppear", "B:didDisappear", "C:didAppear"}));
    QVERIFY(!navigation->isInTransition());
}

void TestNavigationController::barFollowsTheTopScreen() {
    AppHarness harness;
    NavigationController *navigation = harness.navigationController();
    NavigationBar *bar = navigation->navigationBar();
    QStringList log;
    harness.setRoot(new RecordingScreen("A", &log));
    QCOMPARE(bar->titleText(), QString("A"));
    // The root has nothing under it, so the bar shows no back button.
    QVERIFY(!bar->backButton());

    auto *b = new RecordingScreen("B", &log);
    auto *save = new BarButtonItem(QString("保存"));
    b->navigationItem()->setRightBarButtonItem(save);
    navigation->pushViewController(b, false);
    QCOMPARE(bar->titleText(), QString("B"));
    QVERIFY(bar->backButton());
    QCOMPARE(bar->rightWidgets().size(), 1);
    QSignalSpy triggered(save, &BarButtonItem::triggered);
    // Each right bar item becomes a widget in the bar; clicking it fires the item's triggered
    // signal.
    QTest::mouseClick(bar->rightWidgets().first(), Qt::LeftButton);
    QCOMPARE(triggered.size(), 1);

    b->setTitle("B2");
    // Changing the title or the back-button hiding on the top screen updates the bar while that
    // screen stays on top.
    QCOMPARE(bar->titleText(), QString("B2"));
    b->navigationItem()->setHidesBackButton(true);
    QVERIFY(!bar->backButton());
    b->navigationItem()->setHidesBackButton(false);

    // The automatic back arrow pops.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    QCOMPARE(navigation->viewControllers().size(), 1);
    QCOMPARE(bar->titleText(), QString("A"));
    QVERIFY(bar->rightWidgets().isEmpty());

    navigation->setNavigationBarHidden(true);
    QVERIFY(!bar->isVisible());
    // With the bar hidden, the top screen starts at the stack's top edge; with it shown, the
    // screen starts below the status bar and the bar.
    QCOMPARE(navigation->topViewController()->mapTo(navigation, QPoint(0, 0)), QPoint(0, 0));
    navigation->setNavigationBarHidden(false);
    QCOMPARE(navigation->topViewController()->mapTo(navigation, QPoint(0, 0)),
             QPoint(0, NavigationController::StatusBarHeight + NavigationController::BarHeight));
}

namespace {
class CustomBackScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    int backPresses = 0;
    void backButtonPressed() override { ++backPresses; }
};
} // namespace

void TestNavigationController::standardBackButtonPops() {
    AppHarness harness;
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    harness.setRoot(new RecordingScreen("A", &log));
    auto *b = new RecordingScreen("B", &log);
    b->installStandardBackButton();
    navigation->pushViewController(b, false);

    // installStandardBackButton puts a 44 by 44 button named backButton in the bar's left slot, in
    // place of the bar's automatic back button.
    QWidget *left = navigation->navigationBar()->leftWidget();
    QVERIFY(left);
    QCOMPARE(left->objectName(), QString("backButton"));
    QCOMPARE(left->size(), QSize(44, 44));
    QVERIFY(!navigation->navigationBar()->backButton());
    // The button's image resource must exist.
    QVERIFY(!QPixmap(":/images/backitem.png").isNull());
    // The default backButtonPressed pops the screen.
    QTest::mouseClick(left, Qt::LeftButton);
    QCOMPARE(navigation->viewControllers().size(), 1);

    // A screen may put its own step in front of the pop.
    auto *c = new CustomBackScreen("C", &log);
    c->installStandardBackButton();
    navigation->pushViewController(c, false);
    QTest::mouseClick(navigation->navigationBar()->leftWidget(), Qt::LeftButton);
    // The override ran instead of the pop, so C stays on top.
    QCOMPARE(c->backPresses, 1);
    QCOMPARE(navigation->topViewController(), c);
}

void TestNavigationController::clicksDuringATransitionAreIgnored() {
    // Scale 1.0 keeps each animated pop running long enough for the clicks below to land midway
    // through the slide.
    AppHarness harness(AppHarness::Options{1.0, true});
    QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
    NavigationController *navigation = harness.navigationController();
    QStringList log;
    // Home page -> scan screen -> scan records, as the records are reached.
    auto *home = new RecordingScreen("home", &log);
    harness.setRoot(home);
    auto *tile = new QPushButton(QStringLiteral("tile"), home);
    tile->setGeometry(40, 200, 120, 80);
    tile->show();
    int opened = 0;
    // Each click that reaches the tile counts and pushes a new screen with an animation.
    connect(tile, &QPushButton::clicked, navigation, [&] {
        ++opened;
        navigation->pushViewController(new RecordingScreen("opened", &log), true);
    });
    auto *scan = new RecordingScreen("scan", &log);
    scan->installStandardBackButton();
    navigation->pushViewController(scan, false);
    auto *records = new RecordingScreen("records", &log);
    records->installStandardBackButton();
    navigation->pushViewController(records, false);

    // A double click on back pops the records alone.
    clickAt(navigation->navigationBar()->leftWidget(), true);
    // The first click starts popping records; the second lands during that slide and is dropped,
    // so scan stays.
    QVERIFY(navigation->isInTransition());
    QTRY_VERIFY(!navigation->isInTransition());
    QCOMPARE(navigation->viewControllers(), (QList<ViewController *>{home, scan}));

    // A click on the home page while the scan screen slides away opens nothing.
    clickAt(navigation->navigationBar()->leftWidget());
    // The pop of scan is still running when the tile is clicked through the window.
    QVERIFY(navigation->isInTransition());
    clickAt(tile);
    QTRY_VERIFY(!navigation->isInTransition());
    QCOMPARE(opened, 0);
    QCOMPARE(navigation->viewControllers(), QList<ViewController *>{home});

    // At rest the page takes clicks again.
    clickAt(tile);
    QCOMPARE(opened, 1);
}

namespace {
// A screen with two fields.
RecordingScreen *screenWithFields(const QString &name) {
    // With a null log, these screens record nothing.
    auto *screen = new RecordingScreen(name, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto *field = new QLineEdit(screen);
        field->setObjectName(QStringLiteral("%1-field%2").arg(name).arg(i));
        // Two fields 50 pixels apart, named "<name>-field0" and "<name>-field1".
        field->setGeometry(20, 100 + 50 * i, 200, 30);
    }
    return screen;
}

bool focusIn(QWidget *screen) {
    QWidget *focus = QApplication::focusWidget();
    // True only while the application's focus widget lies inside the given screen.
    return focus && screen->isAncestorOf(focus);
}
} // namespace

void TestNavigationController::coveredScreensTakeNoFocus_data() {
    QTest::addColumn<bool>("present"); // or push
    QTest::newRow("a stack presented over it") << true;
    QTest::newRow("a screen pushed over it") << false;
}

// The screen under another keeps no focus and gets none, by Tab or otherwise: keys typed go to the screen
// on top or nowhere.
void TestNavigationController::coveredScreensTakeNoFocus() {
    QFETCH(bool, present);
    AppHarness harness;
    QVERIFY(QTest::qWaitForWindowActive(harness.window()));
    NavigationController *navigation = harness.navigationController();
    RecordingScreen *under = screenWithFields("under");
    harness.setRoot(under);
    auto *underField = under->findChild<QLineEdit *>("under-field0");
    underField->setText("13800000001");
    underField->setFocus();
    RecordingScreen *over = screenWithFields("over");
    if (present)
        navigation->presentViewController(over, true);
    else
        navigation->pushViewController(over, true);
    // Ends the running transitions at once, on the topmost stack and on this one, instead of
    // waiting for the slides.
    navigation->topmostController()->finishTransition();
    navigation->finishTransition();
    // The field that had focus before it was covered has lost it.
    QVERIFY(!focusIn(under));

    over->findChild<QLineEdit *>("over-field1")->setFocus();
    for (int i = 0; i < 6; ++i) {
        // Six Tabs cycle through the top screen's fields more than once without ever landing in
        // the screen beneath.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!focusIn(under));
    }
    // Focus is not even given on request.
    underField->setFocus();
    QVERIFY(!focusIn(under));
    // Typed into whatever has focus, or into the window when nothing does; the covered field's
    // text must stay as it was.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : harness.window(), "99");
    QCOMPARE(underField->text(), QString("13800000001"));

    // Back on top, the screen is there to be edited again.
    if (present)
        navigation->dismissViewController(false);
    else
        navigation->popViewController(false);
    // Lets the dismissal or pop finish before the uncovered field is checked.
    AppHarness::settle();
    QVERIFY(underField->isVisible());
    underField->setFocus();
    QVERIFY(underField->hasFocus());
}

void TestNavigationController::screensThatLeaveAreReported() {
    AppHarness harness;
    QList<QPointer<ViewController>> left;
    // A static handler: each screen that leaves its stack is added to the list.
    ViewController::setLeaveHandler([&left](ViewController *screen) { left << screen; });
    NavigationController *navigation = harness.navigationController();
    auto *a = new RecordingScreen("A", nullptr);
    auto *b = new RecordingScreen("B", nullptr);
    auto *c = new RecordingScreen("C", nullptr);
    harness.setRoot(a);
    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    navigation->popToRootViewController(true);
    // Popping to root with an animation reports both removed screens, including B, which never
    // came back on top.
    QCOMPARE(left.size(), 2);
    QVERIFY(left.contains(b) && left.contains(c));
    left.clear();

    auto *d = new RecordingScreen("D", nullptr);
    auto *e = new RecordingScreen("E", nullptr);
    auto *presented = new NavigationController(d);
    navigation->presentViewController(presented, false);
    presented->pushViewController(e, false);
    // Dismissing a presented stack reports every screen in it, its root and the pushed screen
    // alike.
    navigation->dismissViewController(true);
    QCOMPARE(left.size(), 2);
    QVERIFY(left.contains(d) && left.contains(e));
    // Reset so that the static handler, which refers to this local list, does not outlive it.
    ViewController::setLeaveHandler({});
}

QTEST_MAIN(TestNavigationController)
#include "tst_navigationcontroller.moc"
