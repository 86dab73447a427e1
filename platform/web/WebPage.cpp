#include "WebPage.h"

#include "BrowserCacheClearer.h"
#include "CustomURLCache.h"
#include "WebProfile.h"

#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>

namespace {
constexpr int MaxCachedPageAttempts = 3;

QUrl originOf(const QUrl &url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    const int port = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(port) == b.port(port);
}
} // namespace

WebPage::WebPage(QObject *parent)
    : QWebEnginePage(WebProfile::shared(), parent) {
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::onLoadingChanged);
}

void WebPage::onLoadingChanged(const QWebEngineLoadingInfo &info) {
    const auto status = info.status();
    const qsizetype refused = m_refused.indexOf(info.url());
    if (refused >= 0) {
        if (status != QWebEngineLoadingInfo::LoadStartedStatus)
            m_refused.removeAt(refused);
        return;
    }
    BrowserCacheClearer::instance().setLoading(this, status == QWebEngineLoadingInfo::LoadStartedStatus);
    if (m_cachedPage && status != QWebEngineLoadingInfo::LoadStartedStatus) {
        if (status == QWebEngineLoadingInfo::LoadSucceededStatus && info.url() == m_cachedPage->url) {
            m_cachedPage.reset();
        } else if (info.url().scheme() == QLatin1String("data") || info.url() == m_cachedPage->url) {
            // The browser may still be cancelling the refused navigation and take the cached page with it.
            if (m_cachedPage->attempts < MaxCachedPageAttempts) {
                QTimer::singleShot(0, this, &WebPage::showCachedPage);
                return;
            }
            m_cachedPage.reset();
        }
    }
    if (status == QWebEngineLoadingInfo::LoadStartedStatus)
        emit didStartLoad();
    else
        emit didFinishLoad(status == QWebEngineLoadingInfo::LoadSucceededStatus);
}

void WebPage::loadRequest(const QWebEngineHttpRequest &request) {
    // A load started while the browser's cache is being emptied would never end.
    BrowserCacheClearer::instance().whenSettled(this, [this, request] {
        m_nextLoadIsPost = request.method() != QWebEngineHttpRequest::Get;
        // A request that carries headers of the client's (the signing header) or a body goes nowhere else:
        // a redirect would take them along.
        const bool guarded = m_nextLoadIsPost || !request.headers().isEmpty();
        m_pendingGuardedOrigin = guarded ? originOf(request.url()) : QUrl();
        startOwnLoad();
        load(request);
    });
}

void WebPage::loadUrl(const QUrl &url) {
    BrowserCacheClearer::instance().whenSettled(this, [this, url] {
        m_nextLoadIsPost = false;
        m_pendingGuardedOrigin = QUrl();
        startOwnLoad();
        load(url);
    });
}

void WebPage::startOwnLoad() {
    // The browser's cache is not emptied from here until the navigation is decided on.
    m_ownLoadPending = true;
    BrowserCacheClearer::instance().setLoading(this, true);
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) {
    if (isMainFrame && m_showingCachedPage) {
        // The navigation that shows a cached body: the screen already decided on its address.
        m_showingCachedPage = false;
        return true;
    }
    const bool ownLoad = isMainFrame && type == NavigationTypeTyped && std::exchange(m_ownLoadPending, false);
    const bool accepted = decideNavigation(url, type, isMainFrame);
    // An accepted navigation counts as a load from now on: the browser reports its start later, and a clear
    // begun in between would end it. The client's own load that is refused (or answered from the cache)
    // leaves nothing loading.
    if (isMainFrame && (accepted || ownLoad))
        BrowserCacheClearer::instance().setLoading(this, accepted);
    return accepted;
}

bool WebPage::decideNavigation(const QUrl &url, NavigationType type, bool isMainFrame) {
    if (isMainFrame && type == NavigationTypeRedirect) {
        if (m_guardedOrigin.isValid() && !sameOrigin(url, m_guardedOrigin)) {
            qWarning("web page: a redirect of a signed request to another origin was not followed");
            return false;
        }
    } else if (isMainFrame) {
        m_guardedOrigin =
            type == NavigationTypeTyped ? std::exchange(m_pendingGuardedOrigin, QUrl()) : QUrl();
    }
    bool isPost = false;
    if (isMainFrame && type == NavigationTypeTyped)
        isPost = std::exchange(m_nextLoadIsPost, false);
    if (m_hook && !m_hook(url, type, isMainFrame)) {
        if (isMainFrame)
            refuse(url);
        return false;
    }
    if (!isMainFrame || isPost)
        return true;
    if (type != NavigationTypeTyped && type != NavigationTypeLinkClicked) {
        m_lastFromCache = false;
        return true; // form posts, reloads and history moves go to the network
    }
    if (serveFromCache(url))
        return false;
    m_cachedPage.reset();
    m_lastFromCache = false;
    return true;
}

void WebPage::refuse(const QUrl &url) {
    // Only a few are ever pending; an address refused before its events came is not kept forever.
    if (m_refused.size() > 16)
        m_refused.removeFirst();
    m_refused.append(url);
}

bool WebPage::serveFromCache(const QUrl &url) {
    CustomURLCache *cache = CustomURLCache::shared();
    if (!cache || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    const std::optional<CachedResponse> cached = cache->cachedResponseForRequest("GET", url);
    if (!cached || cached->data.size() > CustomURLCache::MaxPageBytes)
        return false;
    QString mimeType = cached->mimeType.isEmpty() ? QStringLiteral("text/html") : cached->mimeType;
    if (!cached->textEncodingName.isEmpty())
        mimeType += QStringLiteral(";charset=") + cached->textEncodingName;
    m_cachedPage = CachedPage{url, cached->data, mimeType, 0};
    // Not from inside the browser's own navigation callback.
    QTimer::singleShot(0, this, &WebPage::showCachedPage);
    return true;
}

void WebPage::showCachedPage() {
    if (!m_cachedPage)
        return;
    ++m_cachedPage->attempts;
    m_showingCachedPage = true;
    m_lastFromCache = true;
    setContent(m_cachedPage->data, m_cachedPage->mimeType, m_cachedPage->url);
    emit servedFromCache(m_cachedPage->url);
}
