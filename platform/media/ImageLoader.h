#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkDiskCache;

// Loads images by URL: first from memory, then through HTTP with a disk cache under Library/Caches/images
// (decoded off the UI thread).
// The callback runs on the main thread, only while its context exists, with a null image when the URL
// yields no image. A reply longer than MaxImageBytes (on the wire or inflated) is abandoned as soon as that
// shows, one that takes longer than the readers' deadline too, and an image of more than MaxImagePixels is
// never decoded: all yield no image. So does a compressed body cut short, which no cache keeps.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage &image)>;

    // Far above a product picture or a licence photo (uploaded at half a camera's size).
    static constexpr qint64 MaxImageBytes = 16 * 1024 * 1024;
    static constexpr qint64 MaxImagePixels = 4096 * 4096;

    static ImageLoader &shared();

    void load(const QUrl &url, QObject *context, Completion completion);
    QImage cachedImage(const QUrl &url) const;
    void clearMemory();

    // Tests put the disk cache elsewhere (the data folder's caches unless set).
    void setDiskCacheDirectory(const QString &path);
    QString diskCacheDirectory() const;

private:
    ImageLoader();

    QNetworkAccessManager *m_manager;
    QNetworkDiskCache *m_diskCache;
    QCache<QString, QImage> m_memory;
};
