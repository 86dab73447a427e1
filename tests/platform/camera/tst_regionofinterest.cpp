/*
 * Checks how RegionOfInterest maps a rectangle on the screen to pixels of the camera frame. A
 * rectangle in the output's normalized coordinates first turns into view points, with its axes
 * swapped. A view rectangle then maps through aspect fill: the frame is scaled to cover the view,
 * and the overflow is cut evenly from both sides. Results are clipped to the frame, and with no
 * region or no view size the whole frame is used.
 */
#include "platform/camera/RegionOfInterest.h"

#include <QTest>

class TestRegionOfInterest : public QObject {
    Q_OBJECT
private slots:
    void outputRectTurnsIntoViewRect();
    void viewRectMapsThroughAspectFill_data();
    void viewRectMapsThroughAspectFill();
    void noRegionOrViewMeansWholeFrame();
};

// The scan frame's region on a 375-point-wide screen: 280 x 230 points, 110 from the top, centred.
void TestRegionOfInterest::outputRectTurnsIntoViewRect() {
    const QSizeF view(375, 667);
    // Each value is a fraction of the other axis: x is 110/667 of the height and y is 48/375 of
    // the width, so this is the view rect with its axes swapped.
    const QRectF output(110.0 / 667, 48.0 / 375, 230.0 / 667, 280.0 / 375);
    const QRectF rect = RegionOfInterest::viewRectFromOutputRect(output, view);
    QCOMPARE(rect.toRect(), QRect(48, 110, 280, 230));
}

void TestRegionOfInterest::viewRectMapsThroughAspectFill_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<QRectF>("viewRect");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("same aspect, twice the size")
        << QSize(750, 1334) << QSizeF(375, 667) << QRectF(48, 110, 280, 230) << QRect(96, 220, 560, 460);
    // Scale is max(375/1280, 667/720) ≈ 0.926, so the frame covers 1186 points and 405.4 are cut
    // from each side. The left edge is (48 + 405.4) / 0.926 ≈ 489.4 and the right edge ≈ 791.7,
    // which match 489 and 792 with the edges rounded outward.
    QTest::newRow("landscape frame filling a portrait view: sides cut off")
        << QSize(1280, 720) << QSizeF(375, 667) << QRectF(48, 110, 280, 230) << QRect(489, 118, 303, 250);
    QTest::newRow("smaller phone") << QSize(1280, 720) << QSizeF(320, 568) << QRectF(20, 110, 280, 230)
                                   << QRect(462, 139, 356, 292);
    QTest::newRow("landscape view, half size")
        << QSize(1280, 720) << QSizeF(640, 360) << QRectF(100, 50, 200, 100) << QRect(200, 100, 400, 200);
    QTest::newRow("portrait frame, nearly the view's aspect")
        << QSize(720, 1280) << QSizeF(375, 667) << QRectF(48, 110, 280, 230) << QRect(92, 211, 538, 442);
    // With the same scale, the top edge maps to -108 and is clipped to 0, and the bottom maps to
    // 107.9, giving a height of 108.
    QTest::newRow("past the view's corner: clipped to the frame")
        << QSize(1280, 720) << QSizeF(375, 667) << QRectF(-100, -100, 200, 200) << QRect(329, 0, 217, 108);
    // At scale 0.5 the left edge lands at 1400, beyond the 1280-pixel width.
    QTest::newRow("wholly outside the frame")
        << QSize(1280, 720) << QSizeF(640, 360) << QRectF(700, 0, 50, 50) << QRect();
}

void TestRegionOfInterest::viewRectMapsThroughAspectFill() {
    QFETCH(QSize, frame);
    QFETCH(QSizeF, view);
    QFETCH(QRectF, viewRect);
    QFETCH(QRect, expected);
    const QRect mapped = RegionOfInterest::frameRectFromViewRect(viewRect, view, frame);
    // A null expected rect stands for no overlap: only emptiness is required, not one particular
    // empty rect.
    if (expected.isNull())
        QVERIFY(mapped.isEmpty());
    else
        QCOMPARE(mapped, expected);
}

void TestRegionOfInterest::noRegionOrViewMeansWholeFrame() {
    const QSize frame(1280, 720);
    QCOMPARE(RegionOfInterest().frameRect(frame), QRect(0, 0, 1280, 720));
    QCOMPARE(RegionOfInterest(QRectF(0.1, 0.1, 0.3, 0.7), QSizeF()).frameRect(frame), QRect(0, 0, 1280, 720));
    QCOMPARE(RegionOfInterest(QRectF(), QSizeF(375, 667)).frameRect(frame), QRect(0, 0, 1280, 720));
}

QTEST_APPLESS_MAIN(TestRegionOfInterest)
#include "tst_regionofinterest.moc"
