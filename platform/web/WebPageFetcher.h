#pragma once

#include "platform/web/PageFetcher.h"

#include <QObject>

class QNetworkAccessManager;
class QWebEngineProfile;

// Fetches pages for the web page cache as the browser would: with the profile's cookies (kept in step with
// its cookie store) and its user agent. A page is taken up to the cache's page cap, within the readers'
// deadline and only from its own origin (no redirect elsewhere); a larger, late or cut-short reply comes
// back with an error.
class WebPageFetcher : public QObject, public PageFetcher {
    Q_OBJECT
public:
    // Binds to the process's shared profile as soon as it is made (at once when it exists).
    explicit WebPageFetcher(QObject *parent = nullptr);
    explicit WebPageFetcher(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~WebPageFetcher() override;

    void fetch(const QUrl &url, Done done) override;

private:
    class CookieJar;

    void bind(QWebEngineProfile *profile);

    QNetworkAccessManager *m_manager;
    CookieJar *m_jar;
    QString m_userAgent;
};
