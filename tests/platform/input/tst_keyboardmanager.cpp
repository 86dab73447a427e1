/*
 * Checks KeyboardManager, the shared object that follows the focus between line edits. It scrolls
 * a focused field into view within its scroll area and shows a toolbar at the bottom of that
 * field's window, carrying the field's placeholder text. It moves the focus with goNext and
 * goPrevious, and ends the editing through the toolbar's done action or a click elsewhere.
 * initTestCase enables the manager and its toolbar once for every test; disabledManagerDoesNothing
 * turns it off and on again, so the tests after it rely on that. A focusChanged handler connected
 * before any screen is built can take the focus straight back from one chosen field, to check that
 * the manager keeps no toolbar for a focus that is already gone.
 */
#include "platform/input/KeyboardManager.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A field that loses the focus again as it gets it (see initTestCase).
QPointer<QWidget> &fieldKeptFromTheFocus() {
    // A QPointer turns null when its widget is deleted, so the handler never reaches a destroyed
    // field; null means no field is kept away.
    static QPointer<QWidget> field;
    return field;
}
} // namespace

class TestKeyboardManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void focusedFieldIsScrolledIntoView();
    void toolbarMovesAndEnds();
    void disabledManagerDoesNothing();
    void focusTakenBackAtOnceLeavesNoToolbar();
    void clickOutsideTheFieldEndsTheEditing_data();
    void clickOutsideTheFieldEndsTheEditing();

private:
    struct Screen {
        QWidget window;
        QScrollArea *area = nullptr;
        QLineEdit *top = nullptr;
        QLineEdit *middle = nullptr;
        QLineEdit *bottom = nullptr;
    };
    void build(Screen &screen);
};

void TestKeyboardManager::initTestCase() {
    // An observer of focus changes made before the manager hears of them first, as the phone window does when
    // it takes the focus from a screen on its way out.
    connect(qApp, &QApplication::focusChanged, this, [](QWidget *, QWidget *now) {
        // The handler reads the pointer on each change, so setting it back to null turns it off
        // without disconnecting.
        if (now && now == fieldKeptFromTheFocus())
            now->clearFocus();
    });
    KeyboardManager::shared().setEnabled(true);
    KeyboardManager::shared().setEnableAutoToolbar(true);
}

void TestKeyboardManager::build(Screen &screen) {
    screen.window.resize(375, 667);
    auto *layout = new QVBoxLayout(&screen.window);
    screen.area = new QScrollArea;
    layout->addWidget(screen.area);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    screen.top = new QLineEdit;
    screen.top->setPlaceholderText(QStringLiteral("请输入手机号"));
    screen.middle = new QLineEdit;
    screen.middle->setPlaceholderText(QStringLiteral("请输入密码"));
    screen.bottom = new QLineEdit;
    column->addWidget(screen.top);
    column->addWidget(screen.middle);
    // 2000 pixels of spacing put the bottom field far below the 667-pixel window, so focusing it
    // needs a scroll of more than 1000.
    column->addSpacing(2000);
    column->addWidget(screen.bottom);
    screen.area->setWidget(content);
    screen.area->setWidgetResizable(true);
    screen.window.show();
    QApplication::setActiveWindow(&screen.window);
    // Focus only takes effect in the active window, so each test waits for it before calling
    // setFocus.
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
}

void TestKeyboardManager::focusedFieldIsScrolledIntoView() {
    Screen screen;
    build(screen);
    QCOMPARE(screen.area->verticalScrollBar()->value(), 0);
    screen.bottom->setFocus();
    QTRY_VERIFY(screen.bottom->hasFocus());
    // Checked right after the focus arrives, with no wait of its own.
    QVERIFY(screen.area->verticalScrollBar()->value() > 1000);
    screen.top->setFocus();
    QTRY_COMPARE(screen.area->verticalScrollBar()->value(), 0);
}

void TestKeyboardManager::toolbarMovesAndEnds() {
    Screen screen;
    build(screen);
    screen.top->setFocus();
    QTRY_VERIFY(KeyboardManager::shared().toolbar() != nullptr);
    QToolBar *toolbar = KeyboardManager::shared().toolbar();
    QCOMPARE(toolbar->window(), &screen.window);
    // QRect::bottom is y + height - 1, so this puts the toolbar's lower edge on the window's last
    // row.
    QCOMPARE(toolbar->geometry().bottom(), screen.window.height() - 1);
    // The label is found by its object name and must show the focused field's placeholder text.
    QCOMPARE(toolbar->findChild<QLabel *>(QStringLiteral("placeholder"))->text(),
             QStringLiteral("请输入手机号"));

    KeyboardManager::shared().goNext();
    QTRY_VERIFY(screen.middle->hasFocus());
    QCOMPARE(toolbar->findChild<QLabel *>(QStringLiteral("placeholder"))->text(),
             QStringLiteral("请输入密码"));
    KeyboardManager::shared().goPrevious();
    QTRY_VERIFY(screen.top->hasFocus());

    QAction *done = nullptr;
    // Looks the action up by its text; if two match, the last one is used.
    for (QAction *action : toolbar->actions()) {
        if (action->text() == QStringLiteral("完成"))
            done = action;
    }
    QVERIFY(done);
    done->trigger();
    // Triggering it ends the editing at once: the field loses the focus and the manager holds no
    // toolbar any more.
    QVERIFY(!screen.top->hasFocus());
    QVERIFY(KeyboardManager::shared().toolbar() == nullptr);
}

// The focus that came and went again within one change leaves no toolbar over the window.
void TestKeyboardManager::focusTakenBackAtOnceLeavesNoToolbar() {
    Screen screen;
    build(screen);
    // setFocus sends focusChanged, and the handler clears the focus again before setFocus returns.
    fieldKeptFromTheFocus() = screen.middle;
    screen.middle->setFocus();
    // Reset at once, so later focus changes in this and other tests are left alone.
    fieldKeptFromTheFocus() = nullptr;
    QCOMPARE(QApplication::focusWidget(), nullptr);
    // Checked without waiting, right after the focus came and went.
    QVERIFY(KeyboardManager::shared().toolbar() == nullptr);
    // A field that keeps it shows the toolbar as before.
    screen.top->setFocus();
    QTRY_VERIFY(KeyboardManager::shared().toolbar() != nullptr);
}

void TestKeyboardManager::disabledManagerDoesNothing() {
    KeyboardManager::shared().setEnabled(false);
    Screen screen;
    build(screen);
    screen.bottom->setFocus();
    QTRY_VERIFY(screen.bottom->hasFocus());
    QCOMPARE(screen.area->verticalScrollBar()->value(), 0);
    QVERIFY(KeyboardManager::shared().toolbar() == nullptr);
    // Turned back on, since the tests that follow expect an enabled manager.
    KeyboardManager::shared().setEnabled(true);
}

void TestKeyboardManager::clickOutsideTheFieldEndsTheEditing_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("drag");
    QTest::addColumn<QString>("editedAfter"); // the field being edited afterwards, empty for none
    QTest::newRow("a label") << "label" << false << "";
    // A press on the label that turns into a drag leaves the top field being edited.
    QTest::newRow("a drag that starts on the label") << "label" << true << "top";
    QTest::newRow("a button") << "button" << false << "";
    QTest::newRow("another field") << "middle" << false << "middle";
    // The picker counts as keyboard area, so a click on it keeps the top field in editing.
    QTest::newRow("what stands in the keyboard's place") << "picker" << false << "top";
}

// As on a phone: a click outside the field ends its editing, wherever it lands; the keyboard toolbar
// stays while the button is held, so nothing moves under the pointer before the release.
void TestKeyboardManager::clickOutsideTheFieldEndsTheEditing() {
    QFETCH(QString, target);
    QFETCH(bool, drag);
    QFETCH(QString, editedAfter);
    QWidget window;
    window.resize(375, 667);
    auto *layout = new QVBoxLayout(&window);
    auto *top = new QLineEdit;
    top->setObjectName("top");
    auto *middle = new QLineEdit;
    middle->setObjectName("middle");
    auto *label = new QLabel("新药店/医疗机构手机号:");
    label->setObjectName("label");
    auto *button = new QPushButton("提交");
    button->setObjectName("button");
    auto *picker = new QLabel("浙江省");
    picker->setObjectName("picker");
    // Makes a click on the picker count as part of the keyboard rather than outside the field.
    KeyboardManager::markAsKeyboardArea(picker);
    int clicks = 0;
    // The button must still get its click even though the click also ends the editing.
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    for (QWidget *widget :
         {static_cast<QWidget *>(top), static_cast<QWidget *>(middle), static_cast<QWidget *>(label),
          static_cast<QWidget *>(button), static_cast<QWidget *>(picker)})
        layout->addWidget(widget);
    layout->addStretch();
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    top->setFocus();
    QTRY_VERIFY(KeyboardManager::shared().toolbar());

    QWidget *pressed = window.findChild<QWidget *>(target);
    QWindow *handle = window.windowHandle();
    // Events go to the window handle, so the point is mapped into window coordinates and the press
    // reaches whatever widget lies there, as a real click would.
    const QPoint at = pressed->mapTo(&window, pressed->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::qWait(20);
    QVERIFY(KeyboardManager::shared().toolbar()); // held: nothing moves yet
    // A drag ends 120 pixels below the press.
    const QPoint releaseAt = drag ? at + QPoint(0, 120) : at;
    if (drag)
        QTest::mouseMove(handle, releaseAt);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, releaseAt);
    QTest::qWait(20);
    QWidget *edited = window.findChild<QLineEdit *>(editedAfter);
    // Counts the focus only when it is a QLineEdit; a button or label that took the focus counts
    // as no field edited.
    QCOMPARE(QApplication::focusWidget() && qobject_cast<QLineEdit *>(QApplication::focusWidget())
                 ? QApplication::focusWidget()
                 : nullptr,
             edited);
    // The toolbar is there exactly when some field is still being edited.
    QCOMPARE(KeyboardManager::shared().toolbar() != nullptr, edited != nullptr);
    QCOMPARE(clicks, target == "button" ? 1 : 0);
}

QTEST_MAIN(TestKeyboardManager)
#include "tst_keyboardmanager.moc"
