#include "ImageLoader.h"

#include "core/AppPaths.h"
#include "core/CappedReply.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr qint64 DiskCacheBytes = 50LL * 1024 * 1024;
constexpr int MemoryCost = 32 * 1024 * 1024; // bytes of decoded images

int costOf(const QImage &image) {
    return int(qMin<qsizetype>(image.sizeInBytes(), MemoryCost));
}

// The image the bytes hold, read only when its size (from the file's head) is within the pixel cap.
QImage decodeBounded(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > ImageLoader::MaxImagePixels)
        return {};
    return reader.read();
}
} // namespace

ImageLoader &ImageLoader::shared() {
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader()
    : m_manager(new QNetworkAccessManager(this))
    , m_diskCache(new QNetworkDiskCache(this))
    , m_memory(MemoryCost) {
    m_diskCache->setMaximumCacheSize(DiskCacheBytes);
    setDiskCacheDirectory(QString());
    m_manager->setCache(m_diskCache);
}

void ImageLoader::setDiskCacheDirectory(const QString &path) {
    const QString folder = path.isEmpty() ? AppPaths::imageCache() : path;
    // The disk cache writes and trims what it finds there: a folder of its own, never a link to elsewhere
    // (a link there is moved aside).
    AppPaths::ensureFolder(folder);
    m_diskCache->setCacheDirectory(folder);
}

QString ImageLoader::diskCacheDirectory() const {
    return m_diskCache->cacheDirectory();
}

QImage ImageLoader::cachedImage(const QUrl &url) const {
    const QImage *image = m_memory.object(url.toString());
    return image ? *image : QImage();
}

void ImageLoader::clearMemory() {
    m_memory.clear();
}

void ImageLoader::load(const QUrl &url, QObject *context, Completion completion) {
    const QPointer<QObject> guard(context);
    const QImage cached = cachedImage(url);
    if (!cached.isNull()) {
        if (guard)
            completion(cached);
        return;
    }
    if (!url.isValid() || url.scheme().isEmpty()) {
        if (guard)
            completion(QImage());
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    CappedReply::Limits limits;
    limits.maxBytes = MaxImageBytes;
    CappedReply *body = CappedReply::get(m_manager, request, limits);
    QNetworkReply *reply = body->reply();
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, url, guard, completion] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError || body->stop() != CappedReply::Stop::None) {
            // Qt keeps on disk what it took as complete, a compressed body cut short included.
            m_diskCache->remove(url);
            if (guard)
                completion(QImage());
            return;
        }
        // Decoding a photo takes longer than a frame: it runs off the UI thread.
        auto *decoding = new QFutureWatcher<QImage>(this);
        connect(decoding, &QFutureWatcher<QImage>::finished, this, [this, decoding, url, guard, completion] {
            decoding->deleteLater();
            const QImage image = decoding->result();
            if (!image.isNull())
                m_memory.insert(url.toString(), new QImage(image), costOf(image));
            if (guard)
                completion(image);
        });
        decoding->setFuture(QtConcurrent::run(decodeBounded, body->takeBody()));
    });
}
