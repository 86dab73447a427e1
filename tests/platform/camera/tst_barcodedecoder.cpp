#include "platform/camera/BarcodeDecoder.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <QTest>

namespace {

const QString code = QStringLiteral("12345678901234567890");
const QRect codeRect(500, 260, 290, 120);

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

} // namespace

class TestBarcodeDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesInsideRegionOnly_data();
    void decodesInsideRegionOnly();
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
    // Read only on the second look, with the contrast stretched and the region doubled.
    QTest::newRow("faint code") << SyntheticFrame::lowContrast(withCode, 0.05) << QRect(480, 230, 330, 180)
                                << code;
    QTest::newRow("small code in a small region")
        << SyntheticFrame::withCode(code, QRect(540, 280, 200, 80)) << QRect(480, 230, 330, 180) << code;
    QTest::newRow("no code") << SyntheticFrame::scene() << QRect() << QString();
    QTest::newRow("null image") << QImage() << QRect() << QString();
}

void TestBarcodeDecoder::decodesInsideRegionOnly() {
    QFETCH(QImage, frame);
    QFETCH(QRect, region);
    QFETCH(QString, expected);
    const std::optional<QString> text = BarcodeDecoder::decode(frame, region);
    QCOMPARE(text.value_or(QString()), expected);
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
