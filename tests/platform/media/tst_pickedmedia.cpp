/*
 * Checks PickedMedia: the static boundedSize arithmetic, the media type fromFile reports, and
 * image() decoding under a pixel bound. The cases include files that are empty, text, cut short,
 * or have a header claiming an enormous size. All files are written into one temporary folder
 * shared by the tests.
 */
#include "platform/media/PickedMedia.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

class TestPickedMedia : public QObject {
    Q_OBJECT
private slots:
    void boundedSize_data();
    void boundedSize();
    void fileDecodedWithinTheBound_data();
    void fileDecodedWithinTheBound();
    void filesThatAreNoPicture_data();
    void filesThatAreNoPicture();
    void headerClaimingAHugePictureIsNotDecoded();

private:
    QString write(const QString &name, const QByteArray &data);
    QTemporaryDir m_dir;
};

// Writes data to a file in m_dir and returns its path; if the file cannot be opened or not every
// byte is written, qFatal aborts the whole run.
QString TestPickedMedia::write(const QString &name, const QByteArray &data) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestPickedMedia::boundedSize_data() {
    // The expected sizes imply MaxPixels is at least 8192 x 4096 = 33,554,432 and below 8192 x
    // 4097. The 200-megapixel row (16320 x 12240 = 199,756,800) comes down to 6688 x 5016 =
    // 33,547,008 and keeps its 4:3 shape. In the last two rows one side cannot drop below 1 pixel,
    // so the other is cut to the whole bound.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("phone photo") << QSize(4032, 3024) << PickedMedia::MaxPixels << QSize(4032, 3024);
    QTest::newRow("exactly the bound") << QSize(8192, 4096) << PickedMedia::MaxPixels << QSize(8192, 4096);
    QTest::newRow("one row more") << QSize(8192, 4097) << PickedMedia::MaxPixels << QSize(8191, 4096);
    QTest::newRow("200 megapixels") << QSize(16320, 12240) << PickedMedia::MaxPixels << QSize(6688, 5016);
    QTest::newRow("a line too long") << QSize(1, 90000) << qint64(5000) << QSize(1, 5000);
    QTest::newRow("a column too wide") << QSize(90000, 2) << qint64(5000) << QSize(5000, 1);
}

void TestPickedMedia::boundedSize() {
    QFETCH(QSize, size);
    QFETCH(qint64, bound);
    QFETCH(QSize, expected);
    const QSize bounded = PickedMedia::boundedSize(size, bound);
    QCOMPARE(bounded, expected);
    // The product is widened to qint64, so a large width times height cannot overflow int.
    QVERIFY(qint64(bounded.width()) * bounded.height() <= bound);
}

void TestPickedMedia::fileDecodedWithinTheBound_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<QSize>("expected");
    // A 400 x 300 picture is 120,000 pixels. A bound of 30,000 is a quarter of that, giving 200 x
    // 150; a bound of 7,500 is a sixteenth, giving 100 x 75.
    QTest::newRow("png within") << QByteArray("PNG") << qint64(120000) << QSize(400, 300);
    QTest::newRow("png above") << QByteArray("PNG") << qint64(30000) << QSize(200, 150);
    QTest::newRow("jpeg within") << QByteArray("JPEG") << qint64(120000) << QSize(400, 300);
    QTest::newRow("jpeg above") << QByteArray("JPEG") << qint64(7500) << QSize(100, 75);
}

void TestPickedMedia::fileDecodedWithinTheBound() {
    QFETCH(QByteArray, format);
    QFETCH(qint64, bound);
    QFETCH(QSize, expected);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 90));
    const QString path = m_dir.filePath(QStringLiteral("picture.") + format.toLower());
    QVERIFY(picture.save(path, format.constData()));

    const PickedMedia media = PickedMedia::fromFile(path);
    QCOMPARE(media.mediaType(), QString("public.image"));
    QCOMPARE(media.filePath(), path);
    const QImage image = media.image(bound);
    QCOMPARE(image.size(), expected);
    // The centre colour may differ by up to 8 per channel, since JPEG does not keep colours
    // exactly.
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    QVERIFY2(qAbs(centre.red() - 200) < 8 && qAbs(centre.green() - 40) < 8 && qAbs(centre.blue() - 90) < 8,
             qPrintable(centre.name()));
}

void TestPickedMedia::filesThatAreNoPicture_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("mediaType");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(64, 64, QImage::Format_RGB32).save(&buffer, "PNG");
    // Every file is written as file.png. Text and empty files still count as public.data despite
    // that name. A PNG cut to 40 bytes is still typed public.image from its start, but yields no
    // image.
    QTest::newRow("text") << QByteArray("licence number 3301") << "public.data";
    QTest::newRow("empty") << QByteArray() << "public.data";
    QTest::newRow("picture cut after its header") << png.left(40) << "public.image";
}

void TestPickedMedia::filesThatAreNoPicture() {
    QFETCH(QByteArray, content);
    QFETCH(QString, mediaType);
    const PickedMedia media = PickedMedia::fromFile(write(QStringLiteral("file.png"), content));
    QCOMPARE(media.mediaType(), mediaType);
    QVERIFY(media.image().isNull());
}

// A PNG header that claims 100000 x 100000 pixels ahead of a few bytes of data.
void TestPickedMedia::headerClaimingAHugePictureIsNotDecoded() {
    // Width and height are stored as 32-bit big-endian numbers, both 100000, which is
    // 10,000,000,000 pixels. The chunk length is given as 13, and only 4 zero bytes and 64 filler
    // bytes follow.
    QByteArray ihdr("IHDR");
    ihdr += QByteArray(8, 0);
    qToBigEndian<quint32>(100000, ihdr.data() + 4);
    qToBigEndian<quint32>(100000, ihdr.data() + 8);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray data("\x89PNG\r\n\x1a\n", 8);
    QByteArray length(4, 0);
    qToBigEndian<quint32>(13, length.data());
    data += length + ihdr + QByteArray(4, 0) + QByteArray(64, 'x');
    // The type comes from the header, so it stays public.image, but image() must return a null
    // image instead of decoding.
    const PickedMedia media = PickedMedia::fromFile(write(QStringLiteral("bomb.png"), data));
    QCOMPARE(media.mediaType(), QString("public.image"));
    QVERIFY(media.image().isNull());
}

QTEST_MAIN(TestPickedMedia)
#include "tst_pickedmedia.moc"
