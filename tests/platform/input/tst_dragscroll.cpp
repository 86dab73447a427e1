#include "platform/input/DragScroll.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// A phone-sized scroll area over a tall page with a button near its top.
struct TallPage {
    QScrollArea area;
    QPushButton *button = nullptr;

    TallPage() {
        area.resize(375, 400);
        auto *page = new QWidget;
        page->setFixedSize(375, 1600);
        button = new QPushButton(QStringLiteral("保存"), page);
        button->setGeometry(20, 150, 335, 44);
        area.setWidget(page);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.show();
    }
    QWidget *viewport() { return area.viewport(); }
    int scrolled() { return area.verticalScrollBar()->value(); }
};

class TestDragScroll : public QObject {
    Q_OBJECT
private slots:
    void dragScrollsAndIsNoClick_data();
    void dragScrollsAndIsNoClick();
    void clickStillClicks_data();
    void clickStillClicks();
    void aQuickDragFlingsAndOneThatRestedDoesNot();
};

namespace {
void drag(QWidget *viewport, const QPoint &from, const QPoint &to) {
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) {
        QTest::qWait(16);
        QTest::mouseMove(viewport, from + (to - from) * step / 8);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}
} // namespace

void TestDragScroll::dragScrollsAndIsNoClick_data() {
    QTest::addColumn<DragScroll::Press>("press");
    QTest::newRow("press delayed") << DragScroll::Press::Delayed;
    QTest::newRow("press at once") << DragScroll::Press::AtOnce;
}

void TestDragScroll::dragScrollsAndIsNoClick() {
    QFETCH(DragScroll::Press, press);
    TallPage page;
    DragScroll::install(&page.area, press);
    QVERIFY(QTest::qWaitForWindowExposed(&page.area));
    QSignalSpy clicked(page.button, &QPushButton::clicked);

    // Upwards from the button: the page follows the pointer, and the button is not pressed.
    drag(page.viewport(), QPoint(180, 170), QPoint(180, 20));
    QTRY_VERIFY(page.scrolled() >= 100);
    QTest::qWait(300);
    QCOMPARE(clicked.count(), 0);

    // Back down past the top: it stops there, without bouncing beyond.
    drag(page.viewport(), QPoint(180, 20), QPoint(180, 390));
    QTRY_COMPARE(page.scrolled(), 0);
}

void TestDragScroll::clickStillClicks_data() {
    dragScrollsAndIsNoClick_data();
}

void TestDragScroll::clickStillClicks() {
    QFETCH(DragScroll::Press, press);
    TallPage page;
    DragScroll::install(&page.area, press);
    QVERIFY(QTest::qWaitForWindowExposed(&page.area));
    QSignalSpy clicked(page.button, &QPushButton::clicked);
    QTest::mouseClick(page.button, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(page.scrolled(), 0);
}

// The same quick drag, let go at once or after the pointer rested: only the first goes on.
void TestDragScroll::aQuickDragFlingsAndOneThatRestedDoesNot() {
    for (const bool rest : {false, true}) {
        TallPage page;
        page.area.widget()->setFixedHeight(8000);
        DragScroll::install(&page.area, DragScroll::Press::AtOnce);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QPoint at(180, 380);
        QTest::mousePress(page.viewport(), Qt::LeftButton, {}, at);
        for (int step = 0; step < 6; ++step) {
            QTest::qWait(10);
            at.ry() -= 50;
            QTest::mouseMove(page.viewport(), at);
        }
        if (rest)
            QTest::qWait(300);
        const int released = page.scrolled();
        QTest::mouseRelease(page.viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(QScroller::scroller(page.viewport())->state(), QScroller::Inactive);
        if (rest)
            QVERIFY2(page.scrolled() - released < 20,
                     qPrintable(QString::number(page.scrolled() - released)));
        else
            QVERIFY2(page.scrolled() - released > 300,
                     qPrintable(QString::number(page.scrolled() - released)));
    }
}

QTEST_MAIN(TestDragScroll)
#include "tst_dragscroll.moc"
