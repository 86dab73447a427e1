/*
 * Builds the process's page cache for the web views: it is limited to the back end's base URL,
 * asks Reachability whether the network is up, fetches through the shared web profile, and can
 * clear that profile's HTTP cache. It is then registered as the cache that
 * CustomURLCache::shared() returns.
 */
#include "WebPageCache.h"

#include "core/AppState.h"
#include "net/Reachability.h"
#include "platform/web/CustomURLCache.h"
#include "platform/web/WebPageFetcher.h"
#include "platform/web/WebProfile.h"

#include <QWebEngineProfile>

CustomURLCache *WebPageCache::install() {
    auto *cache = new CustomURLCache(20971520, 209715200, QString(), 300);
    cache->setOrigin(QUrl(AppState::instance().webBaseUrl));
    cache->setNetworkAvailable([] { return Reachability::networkAvailable(); });
    QWebEngineProfile *profile = WebProfile::shared();
    cache->setFetcher(std::make_unique<WebPageFetcher>(profile));
    cache->setSystemCacheClearer([profile] { profile->clearHttpCache(); });
    CustomURLCache::setShared(cache);
    return cache;
}
