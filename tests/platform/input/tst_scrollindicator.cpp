/*
 * Checks ScrollIndicator, a strip laid over the right edge of a scroll area, in two Shown modes.
 * The test covers whether the pointer on the edge reveals the handle, whether a click on the edge
 * at rest reaches the content under it, whether scrolling shows a handle the mouse can drag to the
 * end, and whether the handle hides after release. init sets Clock's scale to 0.1 and cleanup sets
 * it back to 1.0. The waits use Clock::scaled(HideAfterMs), so they follow the same scale as the
 * hide delay.
 */
#include "core/Clock.h"
#include "platform/input/ScrollIndicator.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// Needed so the enum can be a QTest data column.
Q_DECLARE_METATYPE(ScrollIndicator::Shown)

// A phone-sized scroll area over a page four screens tall, with a button across its whole width.
struct TallPage {
    QScrollArea area;
    QPushButton *button = nullptr;

    TallPage() {
        area.resize(375, 400);
        auto *page = new QWidget;
        page->setFixedSize(375, 1600);
        button = new QPushButton(QStringLiteral("保存"), page);
        // Spans the full 375-pixel width, so a click at x 370 lies under the indicator strip.
        button->setGeometry(0, 150, 375, 44);
        area.setWidget(page);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // No bars and no frame, so the viewport is exactly 375 × 400, the size the expected
        // geometry uses.
        area.setFrameShape(QFrame::NoFrame);
        area.show();
    }
    int scrolled() { return area.verticalScrollBar()->value(); }
    void wheel(int notches) {
        const QPointF at(100, 100);
        // Each notch is 120 units of angle delta; a negative y scrolls down, toward the end of the
        // page.
        QWheelEvent event(at, area.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &event);
    }
};

class TestScrollIndicator : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setScale(0.1); }
    void cleanup() { Clock::setScale(1.0); }

    void showsWhileScrollingAndCanBeDragged_data() {
        QTest::addColumn<ScrollIndicator::Shown>("shown");
        QTest::addColumn<bool>("pointerReveals");
        QTest::newRow("a list") << ScrollIndicator::Shown::WhileScrollingOrPointed << true;
        QTest::newRow("a table without indicator") << ScrollIndicator::Shown::WhileScrolling << false;
    }

    void showsWhileScrollingAndCanBeDragged() {
        QFETCH(ScrollIndicator::Shown, shown);
        QFETCH(bool, pointerReveals);
        TallPage page;
        ScrollIndicator *indicator = ScrollIndicator::install(&page.area, shown);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QVERIFY(!indicator->isShowing());
        // A strip ScrollIndicator::Width wide at the right edge, over the viewport's full
        // 400-pixel height.
        QCOMPARE(indicator->geometry(), QRect(375 - ScrollIndicator::Width, 0, ScrollIndicator::Width, 400));

        // The pointer on the right edge shows the handle only where the table has an indicator.
        QEnterEvent enter(QPointF(6, 50), QPointF(6, 50), indicator->mapToGlobal(QPointF(6, 50)));
        QApplication::sendEvent(indicator, &enter);
        QCOMPARE(indicator->isShowing(), pointerReveals);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(indicator, &leave);
        QTRY_VERIFY(!indicator->isShowing());

        // At rest, a table without indicator leaves the edge to its content.
        QSignalSpy clicked(page.button, &QPushButton::clicked);
        // Window point (370, 170) is page y 170 at scroll 0, inside the button; the click reaches
        // the button only where the strip does not take it.
        QTest::mouseClick(page.area.window()->windowHandle(), Qt::LeftButton, {}, QPoint(370, 170));
        QCOMPARE(clicked.count(), pointerReveals ? 0 : 1);
        QTest::mouseMove(page.area.window()->windowHandle(), QPoint(100, 300)); // off the edge
        // Puts the page back at the top, then waits for the handle to be hidden before the scroll
        // that follows.
        page.area.verticalScrollBar()->setValue(0);
        QTRY_VERIFY(!indicator->isShowing());

        // Scrolling shows the handle, and the mouse can take it down to the end.
        page.wheel(2);
        QVERIFY(indicator->isShowing());
        QVERIFY(indicator->isVisible());
        QPoint at = indicator->handleRect().center();
        QTest::mousePress(indicator, Qt::LeftButton, {}, at);
        // 400 pixels down, the whole viewport height, is far enough to reach the end of the page.
        at.ry() += 400;
        QTest::mouseMove(indicator, at);
        QCOMPARE(page.scrolled(), page.area.verticalScrollBar()->maximum());
        // Held, it stays however long the pointer rests.
        QTest::qWait(Clock::scaled(ScrollIndicator::HideAfterMs) * 2);
        QVERIFY(indicator->isShowing());
        QTest::mouseRelease(indicator, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!indicator->isShowing());
        // After hiding, the strip stays a visible widget only in the mode where the pointer
        // reveals it; the other mode leaves the edge to the content.
        QCOMPARE(indicator->isVisible(), pointerReveals);
    }
};

QTEST_MAIN(TestScrollIndicator)
#include "tst_scrollindicator.moc"
