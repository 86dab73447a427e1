#pragma once

#include <QWebEnginePage>

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QWebEngineHttpRequest;
class QWebEngineLoadingInfo;

// A page of the shared profile whose navigation requests go through a hook of the screen, then, for page
// GETs, through the shared web page cache: a fresh cached body is shown with the page's own address
// instead of being loaded again. A request loaded with the client's own headers or a body (the signed
// web-page POST) follows redirects within its origin only. Loads asked for while the browser's cache is
// being emptied start once it is over.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // true lets the navigation go on.
    using NavigationHook = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    explicit WebPage(QObject *parent = nullptr);

    void setNavigationHook(NavigationHook hook) { m_hook = std::move(hook); }

    // Loads the request; a POST's navigation is never answered from the cache.
    void loadRequest(const QWebEngineHttpRequest &request);
    void loadUrl(const QUrl &url);

    // Whether the last page shown came from the web page cache (tests, logs).
    bool lastPageFromCache() const { return m_lastFromCache; }

signals:
    void servedFromCache(const QUrl &url);
    // Loads as the screens see them: a navigation the hook refused (or the cache answered) starts and ends
    // nothing; a load stopped by another one counts as failed.
    void didStartLoad();
    void didFinishLoad(bool ok);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    bool decideNavigation(const QUrl &url, NavigationType type, bool isMainFrame);
    void startOwnLoad();
    bool serveFromCache(const QUrl &url);
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void refuse(const QUrl &url);
    void showCachedPage();

    NavigationHook m_hook;
    bool m_nextLoadIsPost = false;
    bool m_ownLoadPending = false; // load() was called and its navigation is still to be decided on
    QUrl m_pendingGuardedOrigin;   // of the guarded request about to load
    QUrl m_guardedOrigin;          // of the guarded request that loads now
    bool m_showingCachedPage = false;
    bool m_lastFromCache = false;
    QList<QUrl> m_refused; // navigations refused here whose load events are still to come
    // A page answered from the cache, until it has loaded.
    struct CachedPage {
        QUrl url;
        QByteArray data;
        QString mimeType;
        int attempts = 0;
    };
    std::optional<CachedPage> m_cachedPage;
};
