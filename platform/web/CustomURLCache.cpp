/*
 * Implements the on-disk page cache. A GET lookup goes through dataFromRequest: isCacheable checks
 * the origin, then the body and info files named by the MD5 of the full address are read; a fresh
 * entry is returned, while a stale or oversized one is deleted. On a miss, the address is marked
 * in m_responseDictionary under m_marksLock and handed to the fetcher. fetchCompleted clears the
 * mark and filters the reply, and store trims the oldest pages through makeRoomFor before writing
 * the info file, then the body. m_generation, raised by removeAllCachedResponses, discards replies
 * to fetches begun before a wipe.
 */
#include "CustomURLCache.h"

#include "Util.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/LegacyNumber.h"
#include "core/LogText.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The process-wide cache pointer; the destructor clears it when it points at the cache being
// destroyed.
CustomURLCache *&sharedCache() {
    static CustomURLCache *cache = nullptr;
    return cache;
}

// Owner read and write only (0600).
constexpr QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The address without its query, for log lines: queries carry the session's identity.
QString loggable(const QUrl &url) {
    return LogText::outside(
        url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString());
}

// Used as the default in QUrl::port, so for https an address without a port and one with :443
// compare equal.
int defaultPort(const QUrl &url) {
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

// The info file: a property-list dictionary of texts.
QByteArray propertyList(const QHash<QString, QString> &entries) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("plist"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("dict"));
    // Always the same three keys in this order; a key missing from entries is written with an
    // empty string.
    for (const char *key : {"MIMEType", "textEncodingName", "time"}) {
        writer.writeTextElement(QStringLiteral("key"), QString::fromLatin1(key));
        writer.writeTextElement(QStringLiteral("string"), entries.value(QString::fromLatin1(key)));
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

// Returns an empty hash when the file cannot be opened. Each "string" element is paired with the
// last "key" element, and that key is then consumed, so a second string without its own key is
// dropped.
QHash<QString, QString> readPropertyList(const QString &path) {
    QHash<QString, QString> entries;
    QFile file(path);
    if (!AppPaths::openForReading(file))
        return entries;
    QXmlStreamReader reader(&file);
    QString key;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("key"))
            key = reader.readElementText();
        else if (reader.name() == QLatin1String("string") && !key.isEmpty())
            entries.insert(std::exchange(key, QString()), reader.readElementText());
    }
    return entries;
}

bool writePrivateFile(const QString &path, const QByteArray &bytes) {
    // A saved file replaces what a link in its place points at: such a link is moved aside first.
    if (!AppPaths::moveLinkAside(path))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(PrivateFile);
    file.write(bytes);
    return file.commit();
}

} // namespace

CustomURLCache::CustomURLCache(qint64 memoryCapacity, qint64 diskCapacity, const QString &diskPath,
                               int cacheTime, QObject *parent)
    : QObject(parent)
    , m_memoryCapacity(memoryCapacity)
    , m_diskCapacity(diskCapacity)
    , m_diskPath(diskPath.isEmpty() ? AppPaths::caches() : diskPath)
    , m_cacheTime(cacheTime) {}

CustomURLCache::~CustomURLCache() {
    if (sharedCache() == this)
        sharedCache() = nullptr;
}

CustomURLCache *CustomURLCache::shared() {
    return sharedCache();
}

void CustomURLCache::setShared(CustomURLCache *cache) {
    // Installing the current cache again deletes nothing; installing null deletes the current one.
    CustomURLCache *previous = std::exchange(sharedCache(), cache);
    if (previous && previous != cache)
        delete previous;
}

void CustomURLCache::setFetcher(std::unique_ptr<PageFetcher> fetcher) {
    m_fetcher = std::move(fetcher);
}

QDateTime CustomURLCache::now() const {
    return m_now ? m_now() : Clock::now();
}

QString CustomURLCache::cacheFolder() const {
    return QStringLiteral("%1/%2").arg(m_diskPath, QStringLiteral("URLCACHE"));
}

QString CustomURLCache::cacheFilePath(const QString &fileName) const {
    const QString folder = cacheFolder();
    // A file where the folder belongs goes; a link there is moved aside, never followed.
    if (const QFileInfo info(folder); !info.isSymLink() && info.exists() && !info.isDir())
        QFile::remove(folder);
    AppPaths::ensureFolder(folder);
    return QStringLiteral("%1/%2").arg(folder, fileName);
}

QString CustomURLCache::cacheRequestFileName(const QString &absoluteUrl) {
    // The MD5 as 32 hexadecimal digits, so every address maps to a fixed-length file name.
    return Util::md5Hash(absoluteUrl);
}

QString CustomURLCache::cacheRequestOtherInfoFileName(const QString &absoluteUrl) {
    return QStringLiteral("%1-otherInfo").arg(Util::md5Hash(absoluteUrl));
}

bool CustomURLCache::isCacheable(const QUrl &url) const {
    // With no origin set, nothing is cacheable; http and https addresses on the same host differ
    // in scheme and are never mixed.
    return m_origin.isValid() && !m_origin.host().isEmpty() && url.scheme() == m_origin.scheme() &&
           url.host() == m_origin.host() &&
           url.port(defaultPort(url)) == m_origin.port(defaultPort(m_origin));
}

std::optional<CachedResponse> CustomURLCache::cachedResponseForRequest(const QByteArray &method,
                                                                       const QUrl &url) {
    // A byte comparison, so a lowercase "get" gets nothing.
    if (method == "GET")
        return dataFromRequest(url);
    return std::nullopt;
}

std::optional<CachedResponse> CustomURLCache::dataFromRequest(const QUrl &url) {
    if (!isCacheable(url))
        return std::nullopt;
    const QString absolute = url.toString(QUrl::FullyEncoded);
    const QString dataPath = cacheFilePath(cacheRequestFileName(absolute));
    const QString infoPath = cacheFilePath(cacheRequestOtherInfoFileName(absolute));
    // Read once: it decides freshness and travels with the fetch, so a stored page is stamped with
    // the time of the miss rather than the time of the reply.
    const QDateTime missTime = now();

    // Opened without following a link: a link in a page's place is moved aside and counts as no page.
    if (QFile file(dataPath); AppPaths::openForReading(file)) {
        const QHash<QString, QString> info = readPropertyList(infoPath);
        // The integer part of "time", read as any number from a file is: clamped, never undefined.
        const qint64 storedAt = LegacyNumber::longLongValue(info.value(QStringLiteral("time")));
        const double nowSeconds = double(missTime.toMSecsSinceEpoch()) / 1000.0;
        // With cacheTime 300 and a stored time of 1000, a lookup at 1300.0 s is fresh and one at
        // 1300.5 s is stale; a cacheTime of 0 or less never expires.
        const bool fresh = m_cacheTime < 1 || nowSeconds <= double(storedAt) + double(m_cacheTime);
        // A body too large to show is never read: it is dropped like a stale one.
        if (fresh && file.size() <= MaxPageBytes) {
            CachedResponse response;
            response.url = url;
            response.mimeType = info.value(QStringLiteral("MIMEType"));
            response.textEncodingName = info.value(QStringLiteral("textEncodingName"));
            response.data = file.readAll();
            // The length of the bytes actually read, not a header value.
            response.expectedContentLength = response.data.size();
            qDebug().noquote() << "data from cache" << loggable(url);
            return response;
        }
        qDebug().noquote() << "cache expire" << loggable(url);
        file.close();
        // Names, never what a link in their place points at.
        QFile::remove(dataPath);
        QFile::remove(infoPath);
    }

    // Without a network check installed, the network counts as available.
    if (m_networkAvailable && !m_networkAvailable())
        return std::nullopt;
    {
        QMutexLocker locker(&m_marksLock);
        // Only one fetch runs per address; the mark is set and tested under the same lock, so two
        // threads that miss together start a single fetch.
        if (m_responseDictionary.value(absolute))
            return std::nullopt;
        m_responseDictionary.insert(absolute, true);
    }
    if (m_fetcher) {
        m_fetcher->fetch(url,
                         [this, url, missTime, generation = m_generation](const PageFetchResult &result) {
                             fetchCompleted(url, missTime, generation, result);
                         });
    }
    // A miss always answers nothing, even when a fetch has started; the web view then loads the
    // page itself.
    return std::nullopt;
}

bool CustomURLCache::isFetching(const QUrl &url) const {
    QMutexLocker locker(&m_marksLock);
    return m_responseDictionary.value(url.toString(QUrl::FullyEncoded));
}

void CustomURLCache::fetchCompleted(const QUrl &url, const QDateTime &missTime, int generation,
                                    const PageFetchResult &result) {
    // Without a response the mark stays: the address is not fetched for the cache again in this run.
    if (!result.hasResponse)
        return;
    const QString absolute = url.toString(QUrl::FullyEncoded);
    {
        QMutexLocker locker(&m_marksLock);
        // The mark goes as soon as any response arrives, even an error or a non-2xx reply, so a
        // later miss may fetch again.
        m_responseDictionary.remove(absolute);
    }
    // A reply that ended in an error (cut short, reset, too large) is not the page, whatever its status.
    if (!result.errorString.isEmpty()) {
        qDebug().noquote() << "error :" << LogText::outside(result.errorString)
                           << "not cached:" << loggable(url);
        return;
    }
    // Only 2xx replies are kept: a 304, for example, is dropped. So is an oversized body, or a
    // reply whose generation is older than the current one, since a wipe happened after the miss.
    if (result.statusCode < 200 || result.statusCode > 299 || result.data.size() > MaxPageBytes ||
        generation != m_generation)
        return;
    if (!store(absolute, missTime, result))
        return;
    qDebug().noquote() << "cache url ---" << loggable(url);
    emit pageCached(url);
}

bool CustomURLCache::store(const QString &absoluteUrl, const QDateTime &missTime,
                           const PageFetchResult &result) {
    const QHash<QString, QString> entries{
        {QStringLiteral("time"), QString::asprintf("%f", double(missTime.toMSecsSinceEpoch()) / 1000.0)},
        {QStringLiteral("MIMEType"), result.mimeType},
        {QStringLiteral("textEncodingName"), result.textEncodingName},
    };
    const QByteArray info = propertyList(entries);
    const qint64 bytes = info.size() + result.data.size();
    // A page larger than the whole capacity is refused before anything is trimmed.
    if (bytes > m_diskCapacity)
        return false;
    makeRoomFor(bytes);
    // The info file is written first; when it fails, no body is written.
    return writePrivateFile(cacheFilePath(cacheRequestOtherInfoFileName(absoluteUrl)), info) &&
           writePrivateFile(cacheFilePath(cacheRequestFileName(absoluteUrl)), result.data);
}

void CustomURLCache::makeRoomFor(qint64 incoming) {
    // The pages of the cache folder itself: a link in its place is moved aside (the cache is then empty),
    // and a link inside it is neither counted nor trimmed.
    const QString path = cacheFolder();
    if (!AppPaths::moveLinkAside(path))
        return;
    QDir folder(path);
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    qint64 used = 0;
    for (const QFileInfo &file : files)
        used += file.size();
    for (const QFileInfo &file : files) {
        // Stops as soon as the page fits: with a capacity of 1000, 900 bytes used and 300
        // incoming, the oldest bodies go until at most 700 bytes remain.
        if (used + incoming <= m_diskCapacity)
            break;
        // Info files are skipped here; each one is removed together with its body, and both sizes
        // are subtracted.
        if (file.fileName().endsWith(QLatin1String("-otherInfo")))
            continue; // goes with its body
        const QFileInfo info(file.filePath() + QStringLiteral("-otherInfo"));
        used -= file.size() + (info.exists() ? info.size() : 0);
        QFile::remove(info.filePath());
        QFile::remove(file.filePath());
    }
}

void CustomURLCache::removeAllCachedResponses() {
    // Raised before the files go, so a reply to a fetch still in flight is not written into the
    // emptied cache.
    ++m_generation;
    if (m_clearSystemCache)
        m_clearSystemCache();
    deleteCacheFolder();
}

void CustomURLCache::removeCachedResponseForRequest(const QUrl &url) {
    const QString absolute = url.toString(QUrl::FullyEncoded);
    QFile::remove(cacheFilePath(cacheRequestFileName(absolute)));
    QFile::remove(cacheFilePath(cacheRequestOtherInfoFileName(absolute)));
}

void CustomURLCache::deleteCacheFolder() {
    AppPaths::removeFolder(cacheFolder());
}
