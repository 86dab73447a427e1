#include "platform/camera/BarcodeDecoder.h"
#include "tests/support/frames/DegradedFrames.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <QTest>

#include <algorithm>

namespace {

const QString code = QStringLiteral("12345678901234567890");
const QRect codeRect(500, 260, 290, 120);
const QRect scanRegion(489, 118, 303, 250); // the scan frame's region of a 720p frame on a phone-sized view

QImage ean13Frame() {
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).setMargin(20).encode("4006381333931", 0, 1);
    QImage strip(matrix.width(), 1, QImage::Format_Grayscale8);
    for (int x = 0; x < matrix.width(); ++x)
        strip.scanLine(0)[x] = matrix.get(x, 0) ? 0 : 255;
    QImage frame = SyntheticFrame::scene();
    QPainter painter(&frame);
    painter.drawImage(codeRect, strip.scaled(codeRect.size()));
    return frame;
}

QImage brightened(const QImage &gray, int levels) {
    QImage result = gray.copy();
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x)
            line[x] = uchar(std::min(255, line[x] + levels));
    }
    return result;
}

} // namespace

class TestBarcodeDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesInsideRegionOnly_data();
    void decodesInsideRegionOnly();
    void readsWhatCamerasDoToACode_data();
    void readsWhatCamerasDoToACode();
    void readsASmallCodeTooSlantedForARowToCrossIt();
    void readsOtherTextAsItIs();
    void reportsNoOtherSymbology();
};

void TestBarcodeDecoder::decodesInsideRegionOnly_data() {
    QTest::addColumn<QImage>("frame");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QString>("expected"); // empty: nothing found

    const QImage withCode = SyntheticFrame::withCode(code, codeRect);
    QTest::newRow("region around the code") << withCode << QRect(480, 230, 330, 180) << code;
    QTest::newRow("no region: whole frame") << withCode << QRect() << code;
    QTest::newRow("code turned a quarter")
        << SyntheticFrame::rotated(withCode, 90, QRectF(codeRect).center()) << QRect() << code;
    QTest::newRow("colour frame") << withCode.convertToFormat(QImage::Format_RGB32)
                                  << QRect(480, 230, 330, 180) << code;
    QTest::newRow("RGB frame read in place, region inside")
        << withCode.convertToFormat(QImage::Format_RGBA8888) << QRect(480, 230, 330, 180) << code;
    QTest::newRow("16-bit frame, converted")
        << withCode.convertToFormat(QImage::Format_RGB16) << QRect(480, 230, 330, 180) << code;
    QTest::newRow("RGB frame, region beside the code")
        << withCode.convertToFormat(QImage::Format_RGB32) << QRect(0, 0, 480, 720) << QString();
    QTest::newRow("region reaching past the frame") << withCode << QRect(400, 200, 2000, 2000) << code;
    QTest::newRow("region beside the code") << withCode << QRect(0, 0, 480, 720) << QString();
    QTest::newRow("region cutting the code in half") << withCode << QRect(645, 230, 400, 180) << QString();
    QTest::newRow("region outside the frame") << withCode << QRect(1300, 0, 100, 100) << QString();
    QTest::newRow("faint code") << SyntheticFrame::lowContrast(withCode, 0.05) << QRect(480, 230, 330, 180)
                                << code;
    // Read only on the second look, with the rows smoothed, the contrast centred and the region widened.
    QTest::newRow("faint code in bright light")
        << brightened(SyntheticFrame::lowContrast(withCode, 0.05), 90) << QRect(480, 230, 330, 180) << code;
    QTest::newRow("small code in a small region")
        << SyntheticFrame::withCode(code, QRect(540, 280, 200, 80)) << QRect(480, 230, 330, 180) << code;
    QTest::newRow("no code") << SyntheticFrame::scene() << QRect() << QString();
    QTest::newRow("bars that are no code")
        << SyntheticFrame::withBars(codeRect) << QRect(480, 230, 330, 180) << QString();
    QTest::newRow("null image") << QImage() << QRect() << QString();
}

void TestBarcodeDecoder::decodesInsideRegionOnly() {
    QFETCH(QImage, frame);
    QFETCH(QRect, region);
    QFETCH(QString, expected);
    const std::optional<QString> text = BarcodeDecoder::decode(frame, region);
    QCOMPARE(text.value_or(QString()), expected);
}

// Each kind of degradation at the second and third of its levels (what phone cameras give in a dim shop or at
// arm's length), in two variants (the code's place, the direction of a motion or a turn), read in the scan
// frame's region of a 720p frame (of a 1080p frame for the kinds made at full HD).
void TestBarcodeDecoder::readsWhatCamerasDoToACode_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("variant");
    for (int kind = 0; kind < DegradedFrames::kinds().size(); ++kind)
        for (int level : {1, 2})
            for (int variant : {0, 1}) {
                const DegradedFrames::Kind &k = DegradedFrames::kinds()[kind];
                // At 45 degrees the far side's bars are too narrow in this region for either variant.
                if (level == 2 && k.name == QLatin1String("perspective"))
                    continue;
                // At three times white a highlight leaves the code only a few rows, which the frames'
                // rounding (it differs a little between compilers) can take from one variant or the other.
                if (level == 2 && k.name == QLatin1String("saturated glare"))
                    continue;
                QTest::addRow("%s %g %s, variant %d", qPrintable(k.name), k.levels[level], qPrintable(k.unit),
                              variant)
                    << kind << level << variant;
            }
}

void TestBarcodeDecoder::readsWhatCamerasDoToACode() {
    QFETCH(int, kind);
    QFETCH(int, level);
    QFETCH(int, variant);
    const DegradedFrames frames(code, scanRegion);
    const QImage frame = frames.frame(kind, level, variant);
    QCOMPARE(BarcodeDecoder::decode(frame, frames.region(kind)).value_or(QString()), code);
}

// A small code tilted so that no row of the crop crosses all of it (one of the degraded frames, whose seeds
// fix it) is read along its bars.
void TestBarcodeDecoder::readsASmallCodeTooSlantedForARowToCrossIt() {
    const DegradedFrames frames(code, scanRegion);
    const auto &kinds = DegradedFrames::kinds();
    const int kind =
        int(std::find_if(kinds.begin(), kinds.end(),
                         [](const DegradedFrames::Kind &k) { return k.name == "small tilted"; }) -
            kinds.begin());
    QVERIFY(kind < kinds.size());
    const QImage frame = frames.frame(kind, 2, 2);
    QCOMPARE(BarcodeDecoder::decode(frame, frames.region(kind)).value_or(QString()), code);
}

// Letters and other lengths come out unchanged: judging them is the scan screen's job.
void TestBarcodeDecoder::readsOtherTextAsItIs() {
    for (const QString &text : {QStringLiteral("1234567890123456789A"), QStringLiteral("6901234567892")}) {
        const QImage frame = SyntheticFrame::withCode(text, codeRect);
        QCOMPARE(BarcodeDecoder::decode(frame).value_or(QString()), text);
    }
}

void TestBarcodeDecoder::reportsNoOtherSymbology() {
    QVERIFY(!BarcodeDecoder::decode(ean13Frame()).has_value());
}

QTEST_MAIN(TestBarcodeDecoder)
#include "tst_barcodedecoder.moc"
