#include "platform/camera/BarTexture.h"
#include "tests/support/frames/SyntheticFrame.h"

#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

const QString code = QStringLiteral("40123456789012345678");
const QRect region(489, 118, 303, 250); // the scan frame's region of a 720p frame on a phone-sized view

// A short code (a fifth as tall as it is wide, as on a pack) in the middle of the region, turned by degrees
// (clockwise), through a camera's blur and grain.
QImage codeCrop(double degrees, double pixelsPerModule = 1.6) {
    const int width = int(pixelsPerModule * SyntheticFrame::code128(code, 1, 1).width());
    QRect rect(0, 0, width, width / 5);
    rect.moveCenter(region.center());
    const QImage frame =
        SyntheticFrame::rotated(SyntheticFrame::withCode(code, rect), degrees, QRectF(rect).center());
    return SyntheticFrame::noisy(SyntheticFrame::blurred(frame, 0.6), 6, 9).copy(region);
}

// The region filled with dark stripes of the period (in pixels) turned by degrees, and a white label with a
// code on it in the middle: a printed pattern round a code that outnumbers its bars.
QImage codeAmongStripes(double stripeDegrees, int period) {
    QImage frame = SyntheticFrame::scene();
    QPainter painter(&frame);
    painter.setClipRect(region);
    painter.fillRect(region, QColor(210, 210, 210));
    painter.translate(QRectF(region).center());
    painter.rotate(stripeDegrees);
    for (int x = -400; x < 400; x += period)
        painter.fillRect(x, -400, period / 2, 800, QColor(50, 50, 50));
    painter.resetTransform();
    painter.setClipping(false);
    QRect label(0, 0, 250, 80);
    label.moveCenter(region.center());
    painter.drawImage(label, SyntheticFrame::code128(code, 4, 8)
                                 .scaled(label.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return SyntheticFrame::noisy(SyntheticFrame::blurred(frame, 0.6), 6, 11).copy(region);
}

// A dark surface at high gain: strong grain, no structure.
QImage darkGrain() {
    QImage crop(region.size(), QImage::Format_Grayscale8);
    crop.fill(30);
    return SyntheticFrame::noisy(crop, 40, 5);
}

bool near(double degrees, double expected) {
    const double apart = std::fmod(std::abs(degrees - expected), 180.0);
    return std::min(apart, 180.0 - apart) <= 1.0;
}

} // namespace

class TestBarTexture : public QObject {
    Q_OBJECT
private slots:
    void measuresTheSlantOfACodesBars_data();
    void measuresTheSlantOfACodesBars();
    void findsNoBarsWhereThereAreNone_data();
    void findsNoBarsWhereThereAreNone();
    void givesTheCodesSlantBesideAPatternThatOutnumbersIt();
};

// Within a degree, whichever way the code is turned and however narrow its modules: the levelling that
// follows averages rows along this slant, four rows deep.
void TestBarTexture::measuresTheSlantOfACodesBars_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("pixelsPerModule");
    for (const double degrees : {0.0, 3.0, -7.0, 12.0, -20.0, 35.0, 90.0, -80.0, 178.0})
        QTest::addRow("turned %g degrees", degrees) << degrees << 1.6;
    QTest::newRow("narrow modules, turned 10 degrees") << 10.0 << 1.2;
    QTest::newRow("wide modules, turned -25 degrees") << -25.0 << 3.0;
}

void TestBarTexture::measuresTheSlantOfACodesBars() {
    QFETCH(double, degrees);
    QFETCH(double, pixelsPerModule);
    const BarTexture texture = BarTexture::of(codeCrop(degrees, pixelsPerModule));
    QVERIFY(texture.found());
    QVERIFY2(near(texture.directions().constFirst(), degrees),
             qPrintable(QStringLiteral("measured %1").arg(texture.directions().constFirst())));
    QVERIFY(texture.directions().constFirst() > -90 && texture.directions().constFirst() <= 90);
}

void TestBarTexture::findsNoBarsWhereThereAreNone_data() {
    QTest::addColumn<QImage>("crop");
    QTest::newRow("plain scene") << SyntheticFrame::scene().copy(region);
    QTest::newRow("sensor grain in the dark") << darkGrain();
    QTest::newRow("null image") << QImage();
}

void TestBarTexture::findsNoBarsWhereThereAreNone() {
    QFETCH(QImage, crop);
    QVERIFY(!BarTexture::of(crop).found());
}

// Stripes filling most of the crop outvote the code; the code's slant still comes, second.
void TestBarTexture::givesTheCodesSlantBesideAPatternThatOutnumbersIt() {
    for (const double stripes : {35.0, -60.0}) {
        const BarTexture texture = BarTexture::of(codeAmongStripes(stripes, 6));
        QCOMPARE(texture.directions().size(), 2);
        QVERIFY2(near(texture.directions()[0], stripes),
                 qPrintable(QString::number(texture.directions()[0])));
        QVERIFY2(near(texture.directions()[1], 0), qPrintable(QString::number(texture.directions()[1])));
    }
    QCOMPARE(BarTexture::of(codeCrop(5)).directions().size(), 1);
}

QTEST_MAIN(TestBarTexture)
#include "tst_bartexture.moc"
