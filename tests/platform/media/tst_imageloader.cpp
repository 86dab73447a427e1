/*
 * Drives the shared ImageLoader against HostileHttpServer scripts and checks what reaches the load
 * callback, the memory cache, the disk cache and the server. Each case builds a script, starts a
 * server, calls load with a callback that records the image, then polls until the callback has
 * run. The loader's disk cache is pointed at a temporary folder once for the whole run. An
 * expected size of 0 x 0 means no image, since a null QImage reports that size.
 */
#include "platform/media/ImageLoader.h"
#include "tests/support/backend/HostileHttpServer.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Encodes an image as PNG into memory through a QBuffer, so bodies can be served without touching
// disk.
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
    // Runs once before all tests: the shared loader keeps its disk cache inside m_cache, a
    // temporary folder removed with the fixture, so no run reads pictures left by another.
    void initTestCase() {
        QVERIFY(m_cache.isValid());
        ImageLoader::shared().setDiskCacheDirectory(m_cache.path());
    }

    // Each row names a server behaviour and the size that both the callback's image and the memory
    // cache's entry must have afterwards; 0 x 0 rows must yield no image.
    void repliesWithinTheCaps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a product picture") << "picture" << QSize(64, 48);
        QTest::newRow("endless body") << "endless" << QSize(0, 0);
        QTest::newRow("announces 300 MB, then silence") << "announced" << QSize(0, 0);
        QTest::newRow("small file, 5000 x 5000 pixels") << "pixels" << QSize(0, 0);
        QTest::newRow("a picture padded to exactly the cap") << "at cap" << QSize(64, 48);
        QTest::newRow("a picture padded to one byte over the cap") << "over cap" << QSize(0, 0);
        QTest::newRow("gzip, exactly the cap inflated") << "gzip at cap" << QSize(64, 48);
        QTest::newRow("gzip, one byte over the cap inflated") << "gzip over cap" << QSize(0, 0);
        QTest::newRow("endless gzip") << "endless gzip" << QSize(0, 0);
        QTest::newRow("a byte every 20 ms, past the deadline") << "drip" << QSize(0, 0);
    }
    void repliesWithinTheCaps() {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 160));
        // An all-zero 5000 x 5000 image compresses to a small PNG, so this row bounds the pixel
        // count rather than the file length.
        QImage huge(5000, 5000, QImage::Format_Grayscale8);
        huge.fill(0);
        // A PNG reader stops at the image's end: what is padded after it only counts against the cap.
        QByteArray padded = png(picture);
        // Pads with zero bytes to exactly MaxImageBytes, one more for kinds containing "over": for
        // a PNG of N bytes, MaxImageBytes - N zeros are added, so "at cap" is MaxImageBytes long
        // and "over cap" MaxImageBytes + 1. The gzip rows compress this same buffer, so their
        // inflated length is the same.
        padded.append(ImageLoader::MaxImageBytes + (kind.contains("over") ? 1 : 0) - padded.size(), '\0');
        const QByteArray head = "Content-Type: image/png\r\n";
        // Branches are tried in order: "gzip at cap" and "gzip over cap" match startsWith("gzip")
        // but "endless gzip" does not, and "at cap" and "over cap" fall through to the plain
        // padded body.
        HostileHttpServer::Script script =
            kind == "picture"   ? HostileHttpServer::complete(head, png(picture))
            : kind == "endless" ? HostileHttpServer::endlessChunks()
            : kind == "announced"
                ? HostileHttpServer::announced(300'000'000, "\x89PNG\r\n\x1a\n", "image/png")
            : kind == "pixels"        ? HostileHttpServer::complete(head, png(huge))
            : kind.startsWith("gzip") ? HostileHttpServer::complete(head + "Content-Encoding: gzip\r\n",
                                                                    HostileHttpServer::gzip(padded))
            : kind == "endless gzip"  ? HostileHttpServer::endlessGzip()
            : kind == "drip"          ? HostileHttpServer::dripping(20)
                                      : HostileHttpServer::complete(head, padded);
        HostileHttpServer server(script);
        // Only the drip row gets a one-second deadline; every other row sets the built-in config
        // and a scale of 1 again, because both settings are static and outlast the row that set
        // them.
        AppConfig config = AppConfig::builtIn();
        config.requestDeadlineSeconds = 1;
        AppConfig::setCurrent(kind == "drip" ? config : AppConfig::builtIn());
        Clock::setScale(kind == "drip" ? 0.5 : 1.0); // a deadline of half a second for the drip
        QVERIFY(server.listen());
        const QUrl url("http://" + server.hostWithPort() + "/img/" + kind + ".png");

        // Timing starts before load, so the 10 s check covers the whole exchange; with a byte
        // every 20 ms the drip never ends by itself, so only the loader's deadline can make it
        // answer in time.
        QElapsedTimer elapsed;
        elapsed.start();
        bool answered = false;
        QImage image;
        QObject context;
        // The lambda captures locals by reference; the QTRY poll below processes events, which
        // lets the callback run.
        ImageLoader::shared().load(url, &context, [&](const QImage &loaded) {
            answered = true;
            image = loaded;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY(elapsed.elapsed() < 10000);
        QCOMPARE(image.size(), size);
        // The memory cache must agree with the callback: the picture after a success, nothing
        // after a refused or failed load.
        QCOMPARE(ImageLoader::shared().cachedImage(url).size(), size);
        // For kinds whose server never finishes its reply, the loader must close the connection
        // itself; this is polled, as the close may come after the callback.
        if (kind.contains("endless") || kind == "announced" || kind == "drip")
            QTRY_COMPARE(server.closedConnections(), 1); // the loader let go of the connection
    }

    // The disk cache keeps a compressed picture as it came, with its encoding: read again from there, it is
    // inflated as it was the first time.
    void compressedPictureReadsAgainFromTheDiskCache() {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 30));
        // max-age=3600 marks the reply fresh for an hour, so it may be kept in the disk cache.
        HostileHttpServer server(HostileHttpServer::complete(
            "Content-Type: image/png\r\nCache-Control: max-age=3600\r\nContent-Encoding: gzip\r\n",
            HostileHttpServer::gzip(png(picture))));
        QVERIFY(server.listen());
        const QUrl url("http://" + server.hostWithPort() + "/img/cached.png");
        QObject context;
        // Memory is cleared before each pass, so the second load can come only from disk or from
        // the server. One request in all shows it came from disk. The pixel check shows that the
        // stored bytes were inflated again.
        for (int load = 0; load < 2; ++load) {
            ImageLoader::shared().clearMemory();
            QImage image;
            bool answered = false;
            ImageLoader::shared().load(url, &context, [&](const QImage &loaded) {
                answered = true;
                image = loaded;
            });
            QTRY_VERIFY(answered);
            QCOMPARE(image.size(), QSize(64, 48));
            QCOMPARE(image.pixelColor(10, 10), QColor(200, 60, 30));
        }
        QCOMPARE(server.requestCount(), 1);
    }

    // A link where the disk cache's folder belongs is moved aside: the pictures are kept (and trimmed) in a
    // folder of the cache's own, and what the link points at is left as it was.
    void aLinkInTheDiskCachesPlaceIsNeverFollowed() {
        // elsewhere holds one file whose name and contents are checked at the end, to show nothing
        // was written beside it or changed in it.
        QTemporaryDir elsewhere;
        QFile theirs(elsewhere.filePath("theirs.txt"));
        QVERIFY(theirs.open(QIODevice::WriteOnly));
        theirs.write("their file");
        theirs.close();
        const QString folder = m_cache.filePath("linked");
        // The cache folder's path is made a symbolic link to elsewhere before the loader is told
        // to use it.
        QVERIFY(QFile::link(elsewhere.path(), folder));
        ImageLoader::shared().setDiskCacheDirectory(folder);
        // Restores the fixture's cache folder when the test ends, even if a check below fails and
        // returns early.
        const auto restore =
            qScopeGuard([this] { ImageLoader::shared().setDiskCacheDirectory(m_cache.path()); });
        // After the switch the path is a real folder, and exactly one entry named
        // linked.link-something must sit in m_cache: the link, moved aside.
        QVERIFY(!QFileInfo(folder).isSymLink());
        QCOMPARE(QDir(m_cache.path()).entryList({"linked.link-*"}, QDir::AllEntries | QDir::System).size(),
                 1);

        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(QColor(20, 160, 90));
        HostileHttpServer server(HostileHttpServer::complete(
            "Content-Type: image/png\r\nCache-Control: max-age=3600\r\n", png(picture)));
        QVERIFY(server.listen());
        ImageLoader::shared().clearMemory();
        QObject context;
        QImage image;
        ImageLoader::shared().load(QUrl("http://" + server.hostWithPort() + "/img/kept.png"), &context,
                                   [&](const QImage &loaded) { image = loaded; });
        QTRY_VERIFY(!image.isNull());
        // A file at any depth in the new folder shows the picture was written there.
        QVERIFY(QDirIterator(folder, QDir::Files, QDirIterator::Subdirectories).hasNext());
        // Hidden entries are listed too, so anything the cache wrote through the link would show
        // up here.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"theirs.txt"});
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("their file"));
    }

    // A photo sent gzipped and cut at half, with an honest length: no image, and nothing of it kept in
    // memory or on disk, so the next load fetches the photo again and gets it whole.
    void compressedPictureCutShortIsNoImageAndNotKept() {
        // The pattern gives every pixel its own colour, so cutting the gzipped JPEG at half loses
        // image data.
        QImage photo(720, 477, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 90);
        const QByteArray packed = HostileHttpServer::gzip(jpeg);
        int served = 0;
        // served counts requests and is captured by reference so the count persists between calls:
        // the first request gets the first half of the packed bytes, every later one the whole.
        HostileHttpServer server([&served, packed](QTcpSocket *socket, const QByteArray &request) {
            const QByteArray body = served++ == 0 ? packed.left(packed.size() / 2) : packed;
            HostileHttpServer::complete(
                "Content-Type: image/jpeg\r\nCache-Control: max-age=3600\r\nContent-Encoding: gzip\r\n",
                body)(socket, request);
        });
        QVERIFY(server.listen());
        const QUrl url("http://" + server.hostWithPort() + "/img/licence.jpg");
        QObject context;
        QList<QImage> loaded;
        // Memory is not cleared here: the second load must still reach the server, since nothing
        // from the first was kept.
        for (int load = 0; load < 2; ++load) {
            ImageLoader::shared().load(url, &context, [&loaded](const QImage &image) { loaded << image; });
            QTRY_COMPARE(loaded.size(), load + 1);
            // Right after the cut reply, the memory cache must hold nothing for the url.
            if (load == 0)
                QVERIFY(ImageLoader::shared().cachedImage(url).isNull());
        }
        QVERIFY(loaded[0].isNull());
        QCOMPARE(loaded[1].size(), QSize(720, 477));
        // Two requests show that the disk cache did not keep the cut body either.
        QCOMPARE(server.requestCount(), 2);
    }

private:
    // Temporary folder for the disk cache, made with the fixture and used by every test;
    // aLinkInTheDiskCachesPlaceIsNeverFollowed creates its link inside it.
    QTemporaryDir m_cache;
};

QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
