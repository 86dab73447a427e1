#include "WebPage.h"

#include "CustomURLCache.h"
#include "WebProfile.h"

#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>

namespace {
constexpr int MaxCachedPageAttempts = 3;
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
    m_nextLoadIsPost = request.method() != QWebEngineHttpRequest::Get;
    load(request);
}

void WebPage::loadUrl(const QUrl &url) {
    m_nextLoadIsPost = false;
    load(url);
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) {
    if (isMainFrame && m_showingCachedPage) {
        // The navigation that shows a cached body: the screen already decided on its address.
        m_showingCachedPage = false;
        return true;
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
