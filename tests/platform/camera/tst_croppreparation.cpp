#include "platform/camera/CropPreparation.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString code = QStringLiteral("40123456789012345678");

struct Run {
    double centre; // in the code picture's pixels
    bool bar;
};

// The bars and spaces between the quiet zones, read off a clean code picture.
std::vector<Run> runs(const QImage &code) {
    std::vector<Run> found;
    const uchar *row = code.constScanLine(0);
    int start = 0;
    for (int x = 1; x <= code.width(); ++x) {
        if (x < code.width() && row[x] == row[start])
            continue;
        if (start > 0 && x < code.width()) // not a quiet zone
            found.push_back({(start + x) / 2.0, row[start] == 0});
        start = x;
    }
    return found;
}

int shadowEdgeAt(int width, int row) {
    return width / 3 + row / 10;
}

// The code picture in other grey levels, with a reflection added where strength is not zero (a bright
// Gaussian band round the middle, a sixth of the width wide), and the part right of the shadow's edge, where
// shadow is under 1, keeping that share of its light (the edge a third of the way along, slanting a pixel in
// ten rows, so that it falls on bars in some rows and on spaces in others).
QImage shaded(const QImage &code, int bar, int space, int strength, double shadow = 1.0) {
    QImage result(code.size(), QImage::Format_Grayscale8);
    const double middle = code.width() / 2.0;
    const double width = code.width() / 6.0;
    for (int y = 0; y < code.height(); ++y) {
        const uchar *in = code.constScanLine(y);
        uchar *out = result.scanLine(y);
        const int shadowEdge = shadowEdgeAt(code.width(), y);
        for (int x = 0; x < code.width(); ++x) {
            const double glare = strength * std::exp(-std::pow((x - middle) / width, 2) / 2);
            const double light = x > shadowEdge ? shadow : 1.0;
            out[x] = uchar(std::clamp(int(((in[x] ? space : bar) + glare) * light), 0, 255));
        }
    }
    return result;
}

// A crop of the given size with the code picture in its middle.
QImage cropHolding(const QImage &code, const QSize &size) {
    QImage crop(size, QImage::Format_Grayscale8);
    crop.fill(200);
    QPainter painter(&crop);
    painter.drawImage((size.width() - code.width()) / 2, (size.height() - code.height()) / 2, code);
    return crop;
}

enum class Look { Smoothed, Flattened, Traced };

} // namespace

Q_DECLARE_METATYPE(Look)

class TestCropPreparation : public QObject {
    Q_OBJECT
private slots:
    void smoothedSize_data();
    void smoothedSize();
    void fixedThresholdSplitsBarsFromSpaces_data();
    void fixedThresholdSplitsBarsFromSpaces();
    void smoothedRowsCrossEveryBar_data();
    void smoothedRowsCrossEveryBar();
};

void TestCropPreparation::smoothedSize_data() {
    QTest::addColumn<QImage>("crop");
    QTest::addColumn<QSize>("expected");
    const auto gray = [](int w, int h) {
        QImage image(w, h, QImage::Format_Grayscale8);
        image.fill(200);
        return image;
    };
    const QImage narrowModules = SyntheticFrame::code128(code, 2, 250);
    const QImage wideModules = SyntheticFrame::code128(code, 3, 101);
    QTest::newRow("modules of 2 pixels: widened, rows in fours")
        << narrowModules << QSize(2 * narrowModules.width(), 62);
    QTest::newRow("modules of 2 pixels in a crop over 500 wide: widened")
        << cropHolding(narrowModules, QSize(640, 250)) << QSize(1280, 62);
    QTest::newRow("modules of 3 pixels: rows in fours only") << wideModules << QSize(wideModules.width(), 25);
    QTest::newRow("no code: rows in fours only") << gray(303, 250) << QSize(303, 62);
    QTest::newRow("fewer rows than four") << gray(200, 3) << QSize(200, 1);
    QTest::newRow("colour crop") << narrowModules.convertToFormat(QImage::Format_RGB32)
                                 << QSize(2 * narrowModules.width(), 62);
    QTest::newRow("null image") << QImage() << QSize(0, 0);
}

void TestCropPreparation::smoothedSize() {
    QFETCH(QImage, crop);
    QFETCH(QSize, expected);
    const QImage smoothed = CropPreparation::smoothed(crop);
    QCOMPARE(smoothed.size(), expected);
    QCOMPARE(smoothed.isNull(), expected.isEmpty());
    if (!smoothed.isNull())
        QCOMPARE(smoothed.format(), QImage::Format_Grayscale8);
}

// The decoder reads the prepared images with a fixed threshold (a level of 127 or less is a bar): whatever
// light the code is in, every bar must come out at or under it and every space above it.
void TestCropPreparation::fixedThresholdSplitsBarsFromSpaces_data() {
    QTest::addColumn<int>("moduleWidth");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("reflection");
    QTest::addColumn<double>("shadow");
    QTest::addColumn<Look>("look");
    QTest::newRow("dim") << 2 << 40 << 100 << 0 << 1.0 << Look::Smoothed;
    QTest::newRow("washed out") << 2 << 165 << 230 << 0 << 1.0 << Look::Smoothed;
    QTest::newRow("faint") << 2 << 118 << 138 << 0 << 1.0 << Look::Smoothed;
    QTest::newRow("dim, wide crop") << 4 << 40 << 100 << 0 << 1.0 << Look::Smoothed;
    QTest::newRow("under a reflection, flattened") << 2 << 30 << 140 << 110 << 1.0 << Look::Flattened;
    QTest::newRow("under a reflection, wide crop, flattened")
        << 4 << 30 << 140 << 110 << 1.0 << Look::Flattened;
    QTest::newRow("washed out, flattened") << 2 << 165 << 230 << 0 << 1.0 << Look::Flattened;
    QTest::newRow("under a glaring reflection, traced") << 2 << 20 << 150 << 200 << 1.0 << Look::Traced;
    QTest::newRow("across a hard shadow, traced") << 2 << 20 << 230 << 0 << 0.25 << Look::Traced;
    QTest::newRow("across a hard shadow, wide crop, traced") << 4 << 20 << 230 << 0 << 0.25 << Look::Traced;
    QTest::newRow("dim, traced") << 2 << 40 << 100 << 0 << 1.0 << Look::Traced;
}

void TestCropPreparation::fixedThresholdSplitsBarsFromSpaces() {
    QFETCH(int, moduleWidth);
    QFETCH(int, bar);
    QFETCH(int, space);
    QFETCH(int, reflection);
    QFETCH(double, shadow);
    QFETCH(Look, look);
    const QImage picture = SyntheticFrame::code128(code, moduleWidth, 40);
    QImage prepared = CropPreparation::smoothed(shaded(picture, bar, space, reflection, shadow));
    if (look == Look::Flattened)
        prepared = CropPreparation::flattened(prepared);
    else if (look == Look::Traced)
        prepared = CropPreparation::traced(prepared);
    const double scale = double(prepared.width()) / picture.width();
    for (int y = 0; y < prepared.height(); ++y) {
        const uchar *row = prepared.constScanLine(y);
        // Where the shadow's edge falls on a space, that space cannot be told from a bar's edge: it is left
        // out.
        const int shadowEdge = shadowEdgeAt(picture.width(), y * picture.height() / prepared.height());
        for (const Run &run : runs(picture)) {
            if (shadow < 1.0 && std::abs(run.centre - shadowEdge) < 3 * moduleWidth)
                continue;
            const int level = row[int(run.centre * scale)];
            if (run.bar ? level > 127 : level <= 127)
                QFAIL(qPrintable(QStringLiteral("%1 at %2 of row %3 prepared to %4")
                                     .arg(run.bar ? "bar" : "space")
                                     .arg(run.centre)
                                     .arg(y)
                                     .arg(level)));
        }
    }
}

// Whichever way a short code (an eighth as tall as it is wide) is turned, given the slant of its bars, the
// smoothed image runs them straight down its columns and has rows that cross every one of them: a row holds
// as many dark runs as the code has bars. Turned a few degrees, no row of the crop itself crosses them all.
void TestCropPreparation::smoothedRowsCrossEveryBar_data() {
    QTest::addColumn<double>("turn");
    QTest::addColumn<double>("slant"); // the bars' slant, as BarTexture gives it
    QTest::newRow("upright") << 0.0 << 0.0;
    QTest::newRow("turned 12 degrees") << 12.0 << 12.0;
    QTest::newRow("turned -12 degrees") << -12.0 << -12.0;
    QTest::newRow("turned 30 degrees") << 30.0 << 30.0;
    QTest::newRow("a quarter turn to the right") << 90.0 << 90.0;
    QTest::newRow("a quarter turn to the left") << -90.0 << 90.0;
    QTest::newRow("a quarter turn and 8 degrees") << 98.0 << -82.0;
    QTest::newRow("upside down") << 180.0 << 0.0;
}

void TestCropPreparation::smoothedRowsCrossEveryBar() {
    QFETCH(double, turn);
    QFETCH(double, slant);
    const QImage picture = SyntheticFrame::code128(code, 2, 1);
    QImage crop = cropHolding(SyntheticFrame::code128(code, 2, picture.width() / 8), QSize(420, 420));
    crop = SyntheticFrame::blurred(SyntheticFrame::rotated(crop, turn, QPointF(209.5, 209.5)), 0.5);
    const QImage smoothed = CropPreparation::smoothed(crop, slant);
    const auto bars = [](const uchar *row, int width) {
        int count = 0;
        for (int x = 1; x < width; ++x)
            count += row[x] <= 127 && row[x - 1] > 127 ? 1 : 0;
        return count;
    };
    int most = 0;
    for (int y = 0; y < smoothed.height(); ++y)
        most = std::max(most, bars(smoothed.constScanLine(y), smoothed.width()));
    QCOMPARE(most, bars(picture.constScanLine(0), picture.width()));
}

QTEST_MAIN(TestCropPreparation)
#include "tst_croppreparation.moc"
