#pragma once

#include "platform/web/PageFetcher.h"

#include <QObject>

class QNetworkAccessManager;
class QWebEngineProfile;

// Fetches pages for the web page cache as the browser would: with the profile's cookies (kept in step with
// its cookie store) and its user agent.
class WebPageFetcher : public QObject, public PageFetcher {
    Q_OBJECT
public:
    explicit WebPageFetcher(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~WebPageFetcher() override;

    void fetch(const QUrl &url, Done done) override;

private:
    class CookieJar;

    QNetworkAccessManager *m_manager;
    CookieJar *m_jar;
    QString m_userAgent;
};
