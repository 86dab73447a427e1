/*
 * Checks the shared storyboard singleton, which holds scenes registered by identifier with
 * factories, named segues that push or present a destination scene, and an initial scene. Each
 * test starts from init, which clears the board and registers three scenes and two segues. cleanup
 * clears the board again, so registrations never carry into the next test. The factories build
 * RecordingScreens that all write into one log, so the tests can check the order in which a segue
 * prepares, loads and shows its destination.
 */
#include "RecordingScreen.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "tests/support/app/AppHarness.h"

#include <QTest>

class TestStoryboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { Storyboard::main().clear(); }
    void instantiateNamesTheScene();
    void registeringAgainReplaces();
    void segues_data();
    void segues();
    void unknownSegueDoesNothing();

private:
    // Shared log that every RecordingScreen built here appends to; the factories capture this, so
    // scenes made by the board write into it too.
    QStringList m_log;
};

void TestStoryboard::init() {
    m_log.clear();
    Storyboard &board = Storyboard::main();
    board.clear();
    board.registerScene("homepagesid", [this] { return new RecordingScreen("home", &m_log); });
    board.registerScene("scancodesid", [this] { return new RecordingScreen("scan", &m_log); });
    board.registerScene("register1sid", [this] { return new RecordingScreen("register", &m_log); });
    board.registerSegue("to_scancode", "scancodesid", SegueKind::Push);
    board.registerSegue("to_registernew", "register1sid", SegueKind::Present);
    board.setInitialScene("homepagesid");
}

void TestStoryboard::instantiateNamesTheScene() {
    Storyboard &board = Storyboard::main();
    std::unique_ptr<ViewController> initial(board.instantiateInitial());
    QVERIFY(initial);
    QCOMPARE(initial->sceneIdentifier(), QString("homepagesid"));
    QCOMPARE(initial->objectName(), QString("home"));
    QVERIFY(!board.instantiate("nosuchsid"));
    QVERIFY(board.hasScene("scancodesid"));
    // Identifiers come back sorted, not in the order they were registered (home, scan, register).
    QCOMPARE(board.sceneIdentifiers(), QStringList({"homepagesid", "register1sid", "scancodesid"}));

    board.clear();
    QVERIFY(!board.hasScene("homepagesid"));
    QVERIFY(!board.hasSegue("to_scancode"));
    QVERIFY(board.initialScene().isEmpty());
}

void TestStoryboard::registeringAgainReplaces() {
    Storyboard &board = Storyboard::main();
    board.registerScene("scancodesid", [this] { return new RecordingScreen("stand-in", &m_log); });
    board.registerSegue("to_scancode", "homepagesid", SegueKind::Present);
    std::unique_ptr<ViewController> scene(board.instantiate("scancodesid"));
    QCOMPARE(scene->objectName(), QString("stand-in"));
    QCOMPARE(board.segue("to_scancode")->destinationScene, QString("homepagesid"));
    QCOMPARE(board.segue("to_scancode")->kind, SegueKind::Present);
    // Registering under an existing identifier adds no scene, so the count stays at three.
    QCOMPARE(board.sceneIdentifiers().size(), 3);
}

void TestStoryboard::segues_data() {
    QTest::addColumn<QString>("segue");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("presented");
    QTest::newRow("push") << "to_scancode"
                          << "scan" << false;
    QTest::newRow("present") << "to_registernew"
                             << "register" << true;
}

void TestStoryboard::segues() {
    QFETCH(QString, segue);
    QFETCH(QString, destination);
    QFETCH(bool, presented);
    AppHarness harness;
    NavigationController *navigation = harness.navigationController();
    auto *source = new RecordingScreen("source", &m_log);
    harness.setRoot(source);
    // Cleared after setRoot so the segue's own entries start at index 0.
    m_log.clear();

    source->performSegue(segue, QString("tap"));
    // The expected identifier is read back from the board; for the push row it is scancodesid, so
    // entry 0 must be "source:prepare to_scancode scancodesid tap".
    const QString scene = Storyboard::main().segue(segue)->destinationScene;
    // The source prepares the destination before it loads or shows.
    QCOMPARE(m_log.value(0), QString("source:prepare %1 %2 tap").arg(segue, scene));
    QCOMPARE(m_log.value(1), destination + ":load");

    ViewController *top = harness.topViewController();
    QCOMPARE(top->objectName(), destination);
    QCOMPARE(top->sceneIdentifier(), scene);
    // A presented scene sits in its own navigation controller and leaves the root stack at one
    // screen; a pushed one joins the root stack, making two.
    if (presented) {
        QVERIFY(navigation->presentedController());
        QCOMPARE(top->navigationController(), navigation->presentedController());
        QCOMPARE(navigation->viewControllers().size(), 1);
    } else {
        QVERIFY(!navigation->presentedController());
        QCOMPARE(top->navigationController(), navigation);
        QCOMPARE(navigation->viewControllers().size(), 2);
    }
}

void TestStoryboard::unknownSegueDoesNothing() {
    AppHarness harness;
    auto *source = new RecordingScreen("source", &m_log);
    harness.setRoot(source);
    // Each ignoreMessage comes before its call, so the test also fails if that exact warning is
    // not logged.
    QTest::ignoreMessage(QtWarningMsg, "performSegue: no segue named to_nowhere");
    source->performSegue("to_nowhere");
    Storyboard::main().registerSegue("to_missing", "missingsid", SegueKind::Push);
    QTest::ignoreMessage(QtWarningMsg, "performSegue: no scene named missingsid");
    source->performSegue("to_missing");
    QCOMPARE(harness.topViewController(), source);
}

QTEST_MAIN(TestStoryboard)
#include "tst_storyboard.moc"
