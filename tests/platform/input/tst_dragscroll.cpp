/*
 * Checks DragScroll on a phone-sized QScrollArea: a pointer drag across the viewport must move the
 * page without clicking the button it started on, a plain click must still click without
 * scrolling, and a drag let go while moving must keep scrolling while one that rested must not.
 * Each test builds a fresh TallPage, installs DragScroll on its area before waiting for the
 * window, and then drives the viewport with synthetic mouse events. The first two tests run once
 * per DragScroll::Press mode from one shared data table. The fling test uses AtOnce only and reads
 * the viewport's QScroller to tell when motion has ended.
 */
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
    // setWidget hands the page to the area, so the page and its button are destroyed with the
    // TallPage.
    QScrollArea area;
    QPushButton *button = nullptr;

    TallPage() {
        area.resize(375, 400);
        auto *page = new QWidget;
        // Four 400-pixel viewports tall, which leaves about 1200 pixels to scroll; the tests need
        // only a few hundred of them.
        page->setFixedSize(375, 1600);
        button = new QPushButton(QStringLiteral("保存"), page);
        // The button covers y 150 to 193 of the page, so at scroll 0 a press at viewport (180,
        // 170) lands on it.
        button->setGeometry(20, 150, 335, 44);
        area.setWidget(page);
        // The bar stays hidden, but its value still follows the scroll position, which scrolled()
        // reads.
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
    void aQuickDragFlingsAndOneThatRestedDoesNot_data();
    void aQuickDragFlingsAndOneThatRestedDoesNot();
};

namespace {
// Moves in eight equal steps 16 ms apart, about 128 ms in all, so the pointer is still moving when
// it is released. QPoint division rounds: from (180, 170) to (180, 20), step 1 gives -150 / 8 =
// -18.75, rounded to -19, so y 151.
void drag(QWidget *viewport, const QPoint &from, const QPoint &to) {
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) {
        QTest::qWait(16);
        QTest::mouseMove(viewport, from + (to - from) * step / 8);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}
} // namespace

// clickStillClicks reuses this table, so both tests cover the same press modes.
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
    // QTRY waits, since the page may keep moving after the release; 100 of the 150 pixels the
    // pointer travelled is enough.
    QTRY_VERIFY(page.scrolled() >= 100);
    // Gives any click delivered after the drag time to arrive before it is counted.
    QTest::qWait(300);
    QCOMPARE(clicked.count(), 0);

    // Back down past the top: it stops there, without bouncing beyond.
    drag(page.viewport(), QPoint(180, 20), QPoint(180, 390));
    // The 370-pixel drag down is more than any scroll reached so far; the bar's value cannot go
    // below its minimum, and the test waits until it settles exactly there.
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
    // A press and a release at the same point inside the button, with no move between them, so
    // there is nothing to take for a drag.
    QTest::mouseClick(page.button, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(page.scrolled(), 0);
}

// Drags that end quickly go on after the release, however long they lasted; one whose pointer rested
// before the release (longer than any stop of the scroller's) stays where it was let go.
void TestDragScroll::aQuickDragFlingsAndOneThatRestedDoesNot_data() {
    QTest::addColumn<int>("slowSteps"); // 10-pixel steps 40 ms apart before the quick ones
    QTest::addColumn<bool>("rest");
    QTest::addColumn<bool>("flings");
    QTest::newRow("quick, let go at once") << 0 << false << true;
    QTest::newRow("slow for long, then quick, let go at once") << 12 << false << true;
    QTest::newRow("quick, then rested") << 0 << true << false;
    QTest::newRow("slow for long, then quick, then rested") << 12 << true << false;
}

void TestDragScroll::aQuickDragFlingsAndOneThatRestedDoesNot() {
    QFETCH(int, slowSteps);
    QFETCH(bool, rest);
    QFETCH(bool, flings);
    TallPage page;
    // A taller viewport and an 8000-pixel page leave room for a fling of more than 300 pixels past
    // the point of release.
    page.area.resize(375, 600);
    page.area.widget()->setFixedHeight(8000);
    DragScroll::install(&page.area, DragScroll::Press::AtOnce);
    QVERIFY(QTest::qWaitForWindowExposed(&page.area));
    // Near the bottom of the 600-pixel viewport, so the highest point stays inside: 560 - 12 × 10
    // - 6 × 50 = 140.
    QPoint at(180, 560);
    QTest::mousePress(page.viewport(), Qt::LeftButton, {}, at);
    for (int step = 0; step < slowSteps; ++step) {
        QTest::qWait(40);
        at.ry() -= 10;
        QTest::mouseMove(page.viewport(), at);
    }
    // Six 50-pixel moves 10 ms apart: 300 pixels at about 5 pixels per millisecond just before the
    // release.
    for (int step = 0; step < 6; ++step) {
        QTest::qWait(10);
        at.ry() -= 50;
        QTest::mouseMove(page.viewport(), at);
    }
    if (rest)
        QTest::qWait(300);
    // Read before the release, so the checks below count only motion that comes after letting go.
    const int released = page.scrolled();
    QTest::mouseRelease(page.viewport(), Qt::LeftButton, {}, at);
    QScroller *scroller = QScroller::scroller(page.viewport());
    if (flings) {
        QTRY_VERIFY2(page.scrolled() - released > 300,
                     qPrintable(QString::number(page.scrolled() - released)));
        // Stops the fling so it does not go on moving the page after the test's checks.
        scroller->stop();
    } else {
        // Waits for the scroller to be idle first, then allows up to 20 pixels of drift after the
        // release.
        QTRY_COMPARE(scroller->state(), QScroller::Inactive);
        QVERIFY2(page.scrolled() - released < 20, qPrintable(QString::number(page.scrolled() - released)));
    }
}

QTEST_MAIN(TestDragScroll)
#include "tst_dragscroll.moc"
