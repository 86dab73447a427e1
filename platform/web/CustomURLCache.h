#pragma once

#include "platform/web/PageFetcher.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// A page body answered from the web page cache.
struct CachedResponse {
    QUrl url;
    QString mimeType;
    QString textEncodingName;
    qint64 expectedContentLength = 0;
    QByteArray data;
};

// The process's web page cache: bodies of GET pages of the back end kept on disk for cacheTime seconds. A
// lookup that misses starts one background fetch of the page (never two for one address at a time) and
// answers nothing, so the web view loads the page itself; the fetched body answers the next lookups until it
// is older than cacheTime. Only pages of the origin set are answered, fetched or kept; only complete
// successful (2xx) replies of at most MaxPageBytes are kept, and the files never hold more than the disk
// capacity (the oldest pages go first). Files: <diskPath>/URLCACHE/<md5 of the address> (the body) and
// "<md5>-otherInfo" (a property list: "time", "MIMEType", "textEncodingName"); the folder is private (0700).
class CustomURLCache : public QObject {
    Q_OBJECT
public:
    // The largest page kept or answered: what a web view can be given as a page's content.
    static constexpr qint64 MaxPageBytes = 2 * 1024 * 1024 - 4096;

    // diskPath: the folder that holds URLCACHE (the Caches folder when empty); cacheTime below 1: entries
    // never expire. The memory capacity is kept for callers that read it.
    CustomURLCache(qint64 memoryCapacity, qint64 diskCapacity, const QString &diskPath, int cacheTime,
                   QObject *parent = nullptr);
    ~CustomURLCache() override;

    // The cache the web views consult; null until one is installed. setShared takes ownership and deletes the
    // one it replaces.
    static CustomURLCache *shared();
    static void setShared(CustomURLCache *cache);

    qint64 memoryCapacity() const { return m_memoryCapacity; }
    qint64 diskCapacity() const { return m_diskCapacity; }
    int cacheTime() const { return m_cacheTime; }
    QString diskPath() const { return m_diskPath; }

    // The origin (scheme, host and port) whose pages are cached; before one is set, no page is.
    void setOrigin(const QUrl &origin) { m_origin = origin; }
    bool isCacheable(const QUrl &url) const;

    // Only "GET" (exactly) is answered from the files; any other method gets nothing.
    std::optional<CachedResponse> cachedResponseForRequest(const QByteArray &method, const QUrl &url);
    std::optional<CachedResponse> dataFromRequest(const QUrl &url);

    void removeAllCachedResponses();
    void removeCachedResponseForRequest(const QUrl &url);
    void deleteCacheFolder();

    QString cacheFolder() const;
    // The full path of a file in the cache folder; makes the folder when it is missing or not a folder.
    QString cacheFilePath(const QString &fileName) const;
    static QString cacheRequestFileName(const QString &absoluteUrl);
    static QString cacheRequestOtherInfoFileName(const QString &absoluteUrl);

    // Whether the cache's own fetch of the address has been started and not completed.
    bool isFetching(const QUrl &url) const;

    // Injected services: the clock (Clock::now), whether any network route is up (yes), the fetcher of
    // missing pages (none: nothing is fetched) and what else empties with removeAllCachedResponses.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setNetworkAvailable(std::function<bool()> available) { m_networkAvailable = std::move(available); }
    void setFetcher(std::unique_ptr<PageFetcher> fetcher);
    void setSystemCacheClearer(std::function<void()> clear) { m_clearSystemCache = std::move(clear); }

signals:
    // A fetched page was written to the cache.
    void pageCached(const QUrl &url);

private:
    QDateTime now() const;
    void startFetch(const QUrl &url);
    void fetchCompleted(const QUrl &url, const QDateTime &missTime, int generation,
                        const PageFetchResult &result);
    // Writes the page's two files unless they are larger than the whole disk capacity.
    bool store(const QString &absoluteUrl, const QDateTime &missTime, const PageFetchResult &result);
    // Removes the oldest pages until `incoming` more bytes fit in the disk capacity.
    void makeRoomFor(qint64 incoming);

    qint64 m_memoryCapacity;
    qint64 m_diskCapacity;
    QString m_diskPath;
    int m_cacheTime;
    QUrl m_origin;
    int m_generation = 0; // counts removeAllCachedResponses: a fetch begun before one is not kept

    mutable QMutex m_marksLock;
    QHash<QString, bool> m_responseDictionary;

    std::function<QDateTime()> m_now;
    std::function<bool()> m_networkAvailable;
    std::function<void()> m_clearSystemCache;
    std::unique_ptr<PageFetcher> m_fetcher;
};
