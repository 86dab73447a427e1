#include "platform/input/KeyboardManager.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

class TestKeyboardManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void focusedFieldIsScrolledIntoView();
    void toolbarMovesAndEnds();
    void disabledManagerDoesNothing();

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
    column->addSpacing(2000);
    column->addWidget(screen.bottom);
    screen.area->setWidget(content);
    screen.area->setWidgetResizable(true);
    screen.window.show();
    QApplication::setActiveWindow(&screen.window);
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
}

void TestKeyboardManager::focusedFieldIsScrolledIntoView() {
    Screen screen;
    build(screen);
    QCOMPARE(screen.area->verticalScrollBar()->value(), 0);
    screen.bottom->setFocus();
    QTRY_VERIFY(screen.bottom->hasFocus());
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
    QCOMPARE(toolbar->geometry().bottom(), screen.window.height() - 1);
    QCOMPARE(toolbar->findChild<QLabel *>(QStringLiteral("placeholder"))->text(),
             QStringLiteral("请输入手机号"));

    KeyboardManager::shared().goNext();
    QTRY_VERIFY(screen.middle->hasFocus());
    QCOMPARE(toolbar->findChild<QLabel *>(QStringLiteral("placeholder"))->text(),
             QStringLiteral("请输入密码"));
    KeyboardManager::shared().goPrevious();
    QTRY_VERIFY(screen.top->hasFocus());

    QAction *done = nullptr;
    for (QAction *action : toolbar->actions()) {
        if (action->text() == QStringLiteral("完成"))
            done = action;
    }
    QVERIFY(done);
    done->trigger();
    QVERIFY(!screen.top->hasFocus());
    QVERIFY(KeyboardManager::shared().toolbar() == nullptr);
}

void TestKeyboardManager::disabledManagerDoesNothing() {
    KeyboardManager::shared().setEnabled(false);
    Screen screen;
    build(screen);
    screen.bottom->setFocus();
    QTRY_VERIFY(screen.bottom->hasFocus());
    QCOMPARE(screen.area->verticalScrollBar()->value(), 0);
    QVERIFY(KeyboardManager::shared().toolbar() == nullptr);
    KeyboardManager::shared().setEnabled(true);
}

QTEST_MAIN(TestKeyboardManager)
#include "tst_keyboardmanager.moc"
