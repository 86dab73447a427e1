#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// What a fetch of a page for the web page cache brought back. hasResponse is false when no HTTP response
// arrived at all (refused, unreachable, timed out).
struct PageFetchResult {
    bool hasResponse = false;
    int statusCode = 0;
    QString mimeType;
    QString textEncodingName;
    QByteArray data;
    QString errorString;
};

// Fetches a page by GET on behalf of the web page cache; `done` runs once, on the thread that asked.
class PageFetcher {
public:
    using Done = std::function<void(const PageFetchResult &result)>;
    virtual ~PageFetcher() = default;
    virtual void fetch(const QUrl &url, Done done) = 0;
};
