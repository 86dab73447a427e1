#include "RecordingScreen.h"
#include "platform/input/KeyboardManager.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhoneWindow.h"
#include "tests/support/app/AppHarness.h"

#include <QLineEdit>
#include <QTest>
#include <QToolBar>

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

        // Done: the screens get the whole window back.
        dialog->pressButton(0);
        QTRY_VERIFY(!KeyboardManager::shared().toolbar());
        QCOMPARE(stack->geometry(), window->rect());
    }
};

QTEST_MAIN(TestPhoneWindow)
#include "tst_phonewindow.moc"
