#include "platform/camera/CropPreparation.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <QTest>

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

// The code picture in other grey levels, with a reflection added where strength is not zero: a bright
// Gaussian band round the middle, a sixth of the width wide.
QImage shaded(const QImage &code, int bar, int space, int strength) {
    QImage result(code.size(), QImage::Format_Grayscale8);
    const double middle = code.width() / 2.0;
    const double width = code.width() / 6.0;
    for (int y = 0; y < code.height(); ++y) {
        const uchar *in = code.constScanLine(y);
        uchar *out = result.scanLine(y);
        for (int x = 0; x < code.width(); ++x) {
            const double glare = strength * std::exp(-std::pow((x - middle) / width, 2) / 2);
            out[x] = uchar(std::clamp(int((in[x] ? space : bar) + glare), 0, 255));
        }
    }
    return result;
}

} // namespace

class TestCropPreparation : public QObject {
    Q_OBJECT
private slots:
    void smoothedSize_data();
    void smoothedSize();
    void fixedThresholdSplitsBarsFromSpaces_data();
    void fixedThresholdSplitsBarsFromSpaces();
};

void TestCropPreparation::smoothedSize_data() {
    QTest::addColumn<QImage>("crop");
    QTest::addColumn<QSize>("expected");
    const auto gray = [](int w, int h) {
        QImage image(w, h, QImage::Format_Grayscale8);
        image.fill(200);
        return image;
    };
    QTest::newRow("narrow crop: widened, rows in fours") << gray(303, 250) << QSize(606, 62);
    QTest::newRow("wide crop: rows in fours only") << gray(640, 101) << QSize(640, 25);
    QTest::newRow("fewer rows than four") << gray(200, 3) << QSize(400, 1);
    QTest::newRow("colour crop") << gray(303, 250).convertToFormat(QImage::Format_RGB32) << QSize(606, 62);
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
    QTest::addColumn<bool>("flattened");
    QTest::newRow("dim") << 2 << 40 << 100 << 0 << false;
    QTest::newRow("washed out") << 2 << 165 << 230 << 0 << false;
    QTest::newRow("faint") << 2 << 118 << 138 << 0 << false;
    QTest::newRow("dim, wide crop") << 4 << 40 << 100 << 0 << false;
    QTest::newRow("under a reflection, flattened") << 2 << 30 << 140 << 110 << true;
    QTest::newRow("under a reflection, wide crop, flattened") << 4 << 30 << 140 << 110 << true;
    QTest::newRow("washed out, flattened") << 2 << 165 << 230 << 0 << true;
}

void TestCropPreparation::fixedThresholdSplitsBarsFromSpaces() {
    QFETCH(int, moduleWidth);
    QFETCH(int, bar);
    QFETCH(int, space);
    QFETCH(int, reflection);
    QFETCH(bool, flattened);
    const QImage picture = SyntheticFrame::code128(code, moduleWidth, 40);
    QImage prepared = CropPreparation::smoothed(shaded(picture, bar, space, reflection));
    if (flattened)
        prepared = CropPreparation::flattened(prepared);
    const double scale = double(prepared.width()) / picture.width();
    const uchar *row = prepared.constScanLine(prepared.height() / 2);
    for (const Run &run : runs(picture)) {
        const int level = row[int(run.centre * scale)];
        if (run.bar ? level > 127 : level <= 127)
            QFAIL(qPrintable(QStringLiteral("%1 at %2 prepared to %3")
                                 .arg(run.bar ? "bar" : "space")
                                 .arg(run.centre)
                                 .arg(level)));
    }
}

QTEST_MAIN(TestCropPreparation)
#include "tst_croppreparation.moc"
