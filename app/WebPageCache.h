#pragma once

class CustomURLCache;

// Installs the process's web page cache at launch, once: 20 MiB in memory, 200 MiB on disk under the Caches
// folder, pages of the back end's web base URL kept 300 s, fetched with the browser's cookies while a network
// route is up. Emptying it also empties the browser's HTTP cache, never while a page loads.
class WebPageCache {
public:
    static CustomURLCache *install();
};
