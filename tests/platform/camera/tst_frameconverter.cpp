/*
 * Checks FrameConverter::grayscale, which turns a QVideoFrame into a Grayscale8 QImage cropped to
 * a region. Each row draws a synthetic picture with a code in it and converts it to one pixel
 * format. The result must equal the picture's own crop, so each format's layout must come out
 * pixel for pixel. An empty region means the whole frame, and a region past the edge is cut to the
 * frame. An invalid frame, or a region that misses the frame, gives a null image.
 */
#include "platform/camera/FrameConverter.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <QTest>

class TestFrameConverter : public QObject {
    Q_OBJECT
private slots:
    void cropsTheLuma_data();
    void cropsTheLuma();
    void invalidFrameGivesNullImage();
};

void TestFrameConverter::cropsTheLuma_data() {
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::addColumn<QRect>("region");
    const QRect odd(333, 77, 301, 251); // odd offsets catch a packed layout read at the wrong byte
    QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12 << odd;
    QTest::newRow("YUV420P") << QVideoFrameFormat::Format_YUV420P << odd;
    QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV << odd;
    QTest::newRow("UYVY") << QVideoFrameFormat::Format_UYVY << odd;
    QTest::newRow("XRGB8888") << QVideoFrameFormat::Format_XRGB8888 << odd;
    QTest::newRow("BGRA8888") << QVideoFrameFormat::Format_BGRA8888 << odd;
    QTest::newRow("NV12, whole frame") << QVideoFrameFormat::Format_NV12 << QRect();
    QTest::newRow("NV12, region past the edge")
        << QVideoFrameFormat::Format_NV12 << QRect(1200, 700, 300, 300);
}

void TestFrameConverter::cropsTheLuma() {
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(QRect, region);
    const QImage source =
        SyntheticFrame::withCode(QStringLiteral("12345678901234567890"), QRect(400, 100, 300, 90));
    const QVideoFrame frame = SyntheticFrame::toVideoFrame(source, format);
    QVERIFY(frame.isValid());

    const QImage gray = FrameConverter::grayscale(frame, region);
    // Mirrors the rule under test: the QRect() row expects the whole picture, and the
    // past-the-edge row expects only the part inside the picture, a smaller image rather than a
    // padded one.
    const QRect area = region.isEmpty() ? source.rect() : region.intersected(source.rect());
    QCOMPARE(gray.format(), QImage::Format_Grayscale8);
    QCOMPARE(gray.size(), area.size());
    QCOMPARE(gray, source.copy(area));
}

void TestFrameConverter::invalidFrameGivesNullImage() {
    QVERIFY(FrameConverter::grayscale(QVideoFrame()).isNull());
    // A 64 x 48 frame and a region starting at (100, 100) never overlap, so there is nothing to
    // crop.
    const QVideoFrame frame = SyntheticFrame::toVideoFrame(SyntheticFrame::scene(QSize(64, 48)));
    QVERIFY(FrameConverter::grayscale(frame, QRect(100, 100, 10, 10)).isNull());
}

QTEST_MAIN(TestFrameConverter)
#include "tst_frameconverter.moc"
