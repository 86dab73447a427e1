#include "platform/media/ImageLoader.h"
#include "tests/support/backend/HostileHttpServer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The image loader against a server that sends what it likes: whatever comes, the loader answers within
// its caps and well before its time-out of silence.
class TestImageLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_cache.isValid());
        ImageLoader::shared().setDiskCacheDirectory(m_cache.path());
    }

    void repliesWithinTheCaps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a product picture") << "picture" << QSize(64, 48);
        QTest::newRow("endless body") << "endless" << QSize(0, 0);
        QTest::newRow("announces 300 MB, then silence") << "announced" << QSize(0, 0);
        QTest::newRow("small file, 5000 x 5000 pixels") << "pixels" << QSize(0, 0);
    }
    void repliesWithinTheCaps() {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 160));
        QImage huge(5000, 5000, QImage::Format_Grayscale8);
        huge.fill(0);
        HostileHttpServer::Script script =
            kind == "picture"   ? HostileHttpServer::complete("Content-Type: image/png\r\n", png(picture))
            : kind == "endless" ? HostileHttpServer::endlessChunks()
            : kind == "announced"
                ? HostileHttpServer::announced(300'000'000, "\x89PNG\r\n\x1a\n", "image/png")
                : HostileHttpServer::complete("Content-Type: image/png\r\n", png(huge));
        HostileHttpServer server(script);
        QVERIFY(server.listen());
        const QUrl url("http://" + server.hostWithPort() + "/img/" + kind + ".png");

        QElapsedTimer elapsed;
        elapsed.start();
        bool answered = false;
        QImage image;
        QObject context;
        ImageLoader::shared().load(url, &context, [&](const QImage &loaded) {
            answered = true;
            image = loaded;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY(elapsed.elapsed() < 10000);
        QCOMPARE(image.size(), size);
        QCOMPARE(ImageLoader::shared().cachedImage(url).size(), size);
        if (kind == "endless" || kind == "announced")
            QTRY_COMPARE(server.closedConnections(), 1); // the loader let go of the connection
    }

private:
    QTemporaryDir m_cache;
};

QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
