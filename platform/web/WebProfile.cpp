/*
 * Keeps process-wide state in function-local statics: the registered command scheme names, the
 * binders waiting for the profile, and a guarded pointer to the shared profile. shared() makes the
 * profile on its first call, gives each registered scheme a handler that refuses its loads, then
 * runs the queued binders; whenCreated() runs a binder at once or queues it until then.
 */
#include "WebProfile.h"

#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

QByteArrayList &schemes() {
    static QByteArrayList list;
    return list;
}

struct Waiter {
    QPointer<QObject> context;
    std::function<void(QWebEngineProfile *)> bind;
};

QList<Waiter> &waiters() {
    static QList<Waiter> list;
    return list;
}

// The QPointer turns null if the profile is destroyed, so a later shared() call would make a new
// one.
QPointer<QWebEngineProfile> &sharedProfile() {
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

// Command addresses are meant for the navigation hooks; anything that still asks to load one gets nothing.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

} // namespace

QString WebProfile::storagePath() {
    return AppPaths::webStorage();
}

QString WebProfile::cachePath() {
    return AppPaths::webCache();
}

QWebEngineProfile *WebProfile::shared() {
    QPointer<QWebEngineProfile> &profile = sharedProfile();
    if (!profile) {
        // The browser writes, trims and empties these folders itself: each is a folder of its own, never a
        // link to elsewhere (a link there is moved aside), before it is handed over.
        AppPaths::ensureFolder(storagePath());
        AppPaths::ensureFolder(cachePath());
        profile = new QWebEngineProfile(QStringLiteral("venora"), QCoreApplication::instance());
        profile->setPersistentStoragePath(storagePath());
        profile->setCachePath(cachePath());
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        // Only schemes registered before this point get a refusing handler.
        for (const QByteArray &scheme : schemes())
            profile->installUrlSchemeHandler(scheme, new RefusingSchemeHandler(profile));
        // The queue is emptied before any binder runs, so each binder runs once, and a binder that
        // calls whenCreated() again is run at once instead of being queued.
        for (const Waiter &waiter : std::exchange(waiters(), {})) {
            if (waiter.context)
                waiter.bind(profile);
        }
    }
    return profile;
}

void WebProfile::whenCreated(QObject *context, std::function<void(QWebEngineProfile *)> bind) {
    if (QWebEngineProfile *profile = sharedProfile())
        bind(profile);
    else
        waiters().append({context, std::move(bind)});
}

void WebProfile::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void WebProfile::registerCommandScheme(const QByteArray &name) {
    // A name already registered is skipped, so it is never registered with the browser twice.
    if (schemes().contains(name))
        return;
    schemes().append(name);
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArrayList WebProfile::commandSchemes() {
    return schemes();
}
