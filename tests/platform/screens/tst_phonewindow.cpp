#include "RecordingScreen.h"
#include "platform/input/KeyboardManager.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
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
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QWindow>

namespace {
// A screen with a field and a button; its back button is the bar's automatic one or its own.
RecordingScreen *formScreen(const QString &name, bool ownBackButton) {
    auto *screen = new RecordingScreen(name, nullptr);
    auto *field = new QLineEdit(screen);
    field->setObjectName("field");
    field->setGeometry(20, 100, 200, 30);
    auto *button = new QPushButton("提交", screen);
    button->setObjectName("submit");
    button->setGeometry(20, 10, 200, 40);
    if (ownBackButton)
        screen->installStandardBackButton();
    return screen;
}

// A click where the user's pointer is: it reaches whatever lies on top there.
void clickAt(PhoneWindow *window, const QPoint &position) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, position);
    AppHarness::settle();
}

QPoint centreOf(QWidget *widget, QWidget *window) {
    return widget->mapTo(window, widget->rect().center());
}
} // namespace

// While a field is edited the keyboard toolbar takes the bottom of the phone window: an opaque bar under
// which the screens end, and which the overlays cover.
class TestPhoneWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        KeyboardManager::shared().setEnabled(true);
        KeyboardManager::shared().setEnableAutoToolbar(true);
    }

    void keyboardBarSitsBetweenTheScreensAndTheOverlays() {
        AppHarness harness;
        PhoneWindow *window = harness.window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QStringList log;
        auto *screen = new RecordingScreen("form", &log);
        harness.setRoot(screen);
        NavigationController *stack = harness.navigationController();
        auto *field = new QLineEdit(screen);
        field->setGeometry(20, 100, 200, 30);
        field->show();
        QCOMPARE(stack->geometry(), window->rect());

        // Editing the screen's field: the stack ends where the bar begins.
        field->setFocus();
        QTRY_VERIFY(KeyboardManager::shared().toolbar());
        QToolBar *bar = KeyboardManager::shared().toolbar();
        QCOMPARE(bar->parentWidget(), window);
        QCOMPARE(bar->geometry().bottom(), window->height() - 1);
        QVERIFY(bar->height() > 0);
        QCOMPARE(stack->geometry(), QRect(0, 0, window->width(), window->height() - bar->height()));
        // Opaque: the bar's own colour, not the screen's white, between its buttons.
        const QImage shot = window->grab().toImage();
        QCOMPARE(shot.pixelColor(window->width() / 2, bar->geometry().top() + bar->height() / 2),
                 QColor(0xf2, 0xf2, 0xf4));

        // A dialog's field: the dialog (its dimmed backdrop included) lies over the bar.
        auto *dialog = new AlertView("输入条形码20位数字", QString(), "取消", {"确定"});
        dialog->setStyle(AlertView::Style::PlainTextInput);
        dialog->show();
        QTRY_VERIFY(dialog->textField()->hasFocus());
        QCOMPARE(KeyboardManager::shared().toolbar(), bar);
        const QObjectList stacking = window->children();
        QVERIFY(stacking.indexOf(stack) < stacking.indexOf(bar));
        QVERIFY(stacking.indexOf(bar) < stacking.indexOf(dialog->view()));
        QCOMPARE(stack->geometry().height(), window->height() - bar->height());

        // The dialog closes: the screen's field, edited when it came, is edited again.
        dialog->pressButton(0);
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(stack->geometry().height(), window->height() - bar->height());
        // Done: the screens get the whole window back.
        KeyboardManager::shared().done();
        QTRY_VERIFY(!KeyboardManager::shared().toolbar());
        QCOMPARE(stack->geometry(), window->rect());
    }

    void escapeAndAltLeftGoBack_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("ownBackButton");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("overlay"); // "", "alert", "hud"
        QTest::addColumn<QString>("state");   // "", "bar hidden", "waits for a change"
        QTest::addColumn<QString>("top");     // the screen on top afterwards
        QTest::newRow("Esc, the bar's arrow") << int(Qt::Key_Escape) << 0 << false << false << ""
                                              << ""
                                              << "root";
        QTest::newRow("Esc, the screen's own back button, a field edited")
            << int(Qt::Key_Escape) << 0 << true << true << ""
            << ""
            << "root";
        QTest::newRow("Alt+Left, a field edited")
            << int(Qt::Key_Left) << int(Qt::AltModifier) << true << true << ""
            << ""
            << "root";
        QTest::newRow("Left alone moves in the field") << int(Qt::Key_Left) << 0 << true << true << ""
                                                       << ""
                                                       << "form";
        QTest::newRow("an alert without a cancel button is in the way")
            << int(Qt::Key_Escape) << 0 << true << false << "alert"
            << ""
            << "form";
        QTest::newRow("a touch-blocking load is left") << int(Qt::Key_Escape) << 0 << true << false << "hud"
                                                       << ""
                                                       << "root";
        QTest::newRow("Alt+Left leaves a touch-blocking load")
            << int(Qt::Key_Left) << int(Qt::AltModifier) << false << false << "hud"
            << ""
            << "root";
        QTest::newRow("Esc waits for a change") << int(Qt::Key_Escape) << 0 << true << false << "hud"
                                                << "waits for a change"
                                                << "form";
        QTest::newRow("Alt+Left waits for a change, the bar's arrow")
            << int(Qt::Key_Left) << int(Qt::AltModifier) << false << false << "hud"
            << "waits for a change"
            << "form";
        QTest::newRow("Esc with the bar hidden") << int(Qt::Key_Escape) << 0 << true << false << ""
                                                 << "bar hidden"
                                                 << "form";
        QTest::newRow("Alt+Left with the bar hidden, a field edited")
            << int(Qt::Key_Left) << int(Qt::AltModifier) << false << true << ""
            << "bar hidden"
            << "form";
    }
    void escapeAndAltLeftGoBack() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, ownBackButton);
        QFETCH(bool, editing);
        QFETCH(QString, overlay);
        QFETCH(QString, state);
        QFETCH(QString, top);
        AppHarness harness;
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));
        harness.setRoot(new RecordingScreen("root", nullptr));
        RecordingScreen *form = formScreen("form", ownBackButton);
        harness.navigationController()->pushViewController(form, false);
        AppHarness::settle();
        QList<ViewController *> left;
        ViewController::setLeaveHandler([&left](ViewController *screen) { left << screen; });
        if (state == "waits for a change")
            ViewController::setLeaveGuard([form](const ViewController *screen) { return screen != form; });
        if (state == "bar hidden")
            harness.navigationController()->setNavigationBarHidden(true);
        if (editing)
            form->findChild<QLineEdit *>("field")->setFocus();
        if (overlay == "alert")
            (new AlertView("提示", "请输入正确的手机号!", QString(), {"确定"}))->show();
        if (overlay == "hud")
            ProgressHUD::show("加载中...");
        QCOMPARE(harness.hud().blocksTouches, overlay == "hud");
        QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : harness.window();
        QTest::keyClick(receiver, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        AppHarness::settle();
        ViewController::setLeaveHandler({});
        ViewController::setLeaveGuard({});
        QCOMPARE(harness.topName(), top);
        QCOMPARE(left, top == "form" ? QList<ViewController *>() : QList<ViewController *>{form});
        // The load that is left ends; the one a change waits for goes on.
        QCOMPARE(harness.hud().showing, overlay == "hud" && top == "form");
        QCOMPARE(AlertView::topVisible() != nullptr, overlay == "alert");
    }

    // A HUD that blocks touches blocks the keys of its window too, however they come in: typing, Tab and
    // Space on a button reach nothing under it (the back keys keep their rule, above). Once it no longer
    // blocks, or shows without blocking, the keys reach the screen again.
    void keysUnderATouchBlockingHudReachNothing_data() {
        QTest::addColumn<QString>("hud");
        QTest::addColumn<bool>("keysPass");
        QTest::newRow("busy, blocking") << "busy" << false;
        QTest::newRow("error mark while it still blocks") << "busy then dismiss with error" << false;
        QTest::newRow("busy, not blocking") << "busy, not blocking" << true;
        QTest::newRow("error HUD over the blocking one") << "busy then error" << true;
        QTest::newRow("dismissed") << "busy then dismiss" << true;
        // A reply's handler dismisses the HUD and shows an alert at once: the next key finds the HUD gone.
        QTest::newRow("dismissed, the dismissal still queued") << "busy, dismissal queued" << true;
    }
    void keysUnderATouchBlockingHudReachNothing() {
        QFETCH(QString, hud);
        QFETCH(bool, keysPass);
        AppHarness harness(AppHarness::Options{1.0}); // a timed hiding stays pending throughout
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));
        RecordingScreen *form = formScreen("form", false);
        harness.setRoot(form);
        auto *field = form->findChild<QLineEdit *>("field");
        auto *submit = form->findChild<QPushButton *>("submit");
        submit->setFocusPolicy(Qt::StrongFocus);
        QWidget::setTabOrder(field, submit);
        int submitted = 0;
        connect(submit, &QPushButton::clicked, [&submitted] { ++submitted; });
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        if (hud == "busy, not blocking")
            ProgressHUD::showNonBlocking("加载中...");
        else
            ProgressHUD::show("加载中...");
        if (hud == "busy then dismiss with error")
            ProgressHUD::dismissWithError("网络异常,请重试!", 60);
        if (hud == "busy then error")
            ProgressHUD::showError("网络异常,请重试!", 60);
        if (hud == "busy then dismiss")
            ProgressHUD::dismiss();
        QCOMPARE(harness.hud().blocksTouches, !keysPass || hud == "busy, dismissal queued");
        if (hud == "busy, dismissal queued")
            ProgressHUD::dismiss();

        // As a keyboard's keys come: to the window, which hands them to the focused widget.
        QWindow *window = harness.window()->windowHandle();
        QTest::keyClick(window, Qt::Key_A);
        QTest::keyClick(window, Qt::Key_B);
        QTest::keyClick(window, Qt::Key_Tab);
        const bool tabbed = submit->hasFocus();
        QTest::keyClick(window, Qt::Key_Space);
        // Sent to the widgets themselves too, as another filter or a test would.
        QTest::keyClicks(field, "c");
        QTest::keyClick(submit, Qt::Key_Space);
        QCOMPARE(field->text(), keysPass ? QString("abc") : QString());
        QCOMPARE(tabbed, keysPass);
        QCOMPARE(submitted, keysPass ? 2 : 0);
        QCOMPARE(field->hasFocus(), !keysPass);

        // Gone, the HUD leaves the keys to the screen.
        ProgressHUD::dismiss();
        QVERIFY(!harness.hud().showing);
        submit->setFocus();
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(submitted, keysPass ? 3 : 1);
    }

    // A scroll area between the edited field and the window (a form that scrolls) lets Alt+Left pass on to
    // the window; a plain Left still moves in the field.
    void altLeftGoesBackFromAFieldInAScrollArea() {
        AppHarness harness;
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));
        harness.setRoot(new RecordingScreen("root", nullptr));
        auto *form = new RecordingScreen("form", nullptr);
        auto *scroll = new QScrollArea(form);
        scroll->setGeometry(0, 0, 375, 400);
        auto *field = new QLineEdit(QStringLiteral("13800000001"));
        scroll->setWidget(field);
        harness.navigationController()->pushViewController(form, false);
        AppHarness::settle();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Left);
        QCOMPARE(field->cursorPosition(), 10);
        QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(harness.topName(), QString("root"));
    }

    // A key pressed while a stack slides is ignored, as a click is: a second Esc pressed at once leaves
    // one screen, not two, and the screen being pushed is not popped before it has come.
    void backKeysWaitForTheSlide_data() {
        QTest::addColumn<QString>("transition");
        QTest::addColumn<QString>("top");
        QTest::newRow("push") << "push"
                              << "second";
        QTest::newRow("pop") << "pop"
                             << "first";
        QTest::newRow("present") << "present"
                                 << "presented";
        QTest::newRow("dismiss") << "dismiss"
                                 << "second";
    }
    void backKeysWaitForTheSlide() {
        QFETCH(QString, transition);
        QFETCH(QString, top);
        AppHarness harness(AppHarness::Options{1.0});
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));
        NavigationController *stack = harness.navigationController();
        harness.setRoot(new RecordingScreen("root", nullptr));
        stack->pushViewController(formScreen("first", false), false);
        if (transition != "push")
            stack->pushViewController(formScreen("second", false), false);
        // A stack of two screens to present over the first one (the window takes it).
        QPointer<NavigationController> presented;
        if (transition == "present" || transition == "dismiss") {
            presented =
                new NavigationController(new RecordingScreen("presented root", nullptr), harness.window());
            presented->pushViewController(formScreen("presented", false), false);
        }
        if (transition == "dismiss")
            stack->presentViewController(presented, false);
        AppHarness::settle();

        if (transition == "push")
            stack->pushViewController(formScreen("second", false), true);
        if (transition == "pop")
            stack->popViewController(true);
        if (transition == "present")
            stack->presentViewController(presented, true);
        if (transition == "dismiss")
            presented->dismissViewController(true);
        QVERIFY(stack->isInTransition());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTest::keyClick(harness.window(), Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(!stack->isInTransition());
        QCOMPARE(harness.topName(), top);
        // Once it has come to rest, Esc goes back again.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(harness.topName() != top);
    }

    // Under a touch-blocking HUD every click is swallowed but the bar's back button's, which leaves the
    // load: the HUD goes, the screen goes, and its requests with it.
    void backButtonLeavesATouchBlockingLoad() {
        AppHarness harness;
        QList<ViewController *> left;
        ViewController::setLeaveHandler([&left](ViewController *screen) { left << screen; });
        harness.setRoot(new RecordingScreen("root", nullptr));
        RecordingScreen *form = formScreen("form", true);
        harness.navigationController()->pushViewController(form, false);
        AppHarness::settle();
        int submitted = 0;
        connect(form->findChild<QPushButton *>("submit"), &QPushButton::clicked,
                [&submitted] { ++submitted; });
        ProgressHUD::show("加载中...");
        QVERIFY(harness.hud().blocksTouches);

        clickAt(harness.window(), centreOf(form->findChild<QPushButton *>("submit"), harness.window()));
        QCOMPARE(submitted, 0);
        QCOMPARE(harness.topName(), QString("form"));

        QAbstractButton *back = harness.window()->shownBackButton();
        QVERIFY(back);
        // While the screen waits for a change it sent, the back button takes the click and does nothing.
        ViewController::setLeaveGuard([form](const ViewController *screen) { return screen != form; });
        clickAt(harness.window(), centreOf(back, harness.window()));
        ViewController::setLeaveGuard({});
        QCOMPARE(harness.topName(), QString("form"));
        QVERIFY(harness.hud().blocksTouches);
        QVERIFY(left.isEmpty());

        clickAt(harness.window(), centreOf(back, harness.window()));
        QCOMPARE(harness.topName(), QString("root"));
        QVERIFY(!harness.hud().showing);
        QCOMPARE(left, QList<ViewController *>{form});
        ViewController::setLeaveHandler({});
    }
};

QTEST_MAIN(TestPhoneWindow)
#include "tst_phonewindow.moc"
