#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

class QObject;
class QWebEngineProfile;

// The one browser profile of the process: cookies, local storage and the browser's own HTTP cache persist
// under the data folder (Library/WebKit, Library/Caches/WebKit), so a session of the back end's pages carries
// across screens and restarts.
class WebProfile {
public:
    // Made on first use, after the application object; it lives until the application goes.
    static QWebEngineProfile *shared();
    // Runs `bind` with the shared profile: at once when it exists, else when it is made, unless the context
    // is gone by then. What needs the profile from its start waits here without making it early.
    static void whenCreated(QObject *context, std::function<void(QWebEngineProfile *)> bind);

    static QString storagePath();
    static QString cachePath();

    // Before the application object exists: what the browser needs of the process (shared GL contexts).
    static void prepareApplication();

    // A scheme the app's pages use to talk to the app. Call before the application object exists: the scheme
    // is then known to the browser, so its addresses reach the web views' navigation hooks and are never
    // handed to the desktop's launcher; a load of one that no hook stopped is refused.
    static void registerCommandScheme(const QByteArray &scheme);
    static QByteArrayList commandSchemes();
};
