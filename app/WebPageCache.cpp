/*
 * Builds the cache with its size limits and page lifetime, wires its origin, network check,
 * fetcher and browser cache clearer, then makes it the shared instance.
 */
#include "WebPageCache.h"

#include "core/AppState.h"
#include "net/Reachability.h"
#include "platform/web/BrowserCacheClearer.h"
#include "platform/web/CustomURLCache.h"
#include "platform/web/WebPageFetcher.h"

CustomURLCache *WebPageCache::install() {
    auto *cache = new CustomURLCache(20971520, 209715200, QString(), 300);
    cache->setOrigin(QUrl(AppState::instance().webBaseUrl));
    cache->setNetworkAvailable([] { return Reachability::networkAvailable(); });
    cache->setFetcher(std::make_unique<WebPageFetcher>());
    cache->setSystemCacheClearer([] { BrowserCacheClearer::instance().requestClear(); });
    CustomURLCache::setShared(cache);
    return cache;
}
