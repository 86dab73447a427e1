/*
 * Joins a back-end path onto AppState's image base URL. A path not rooted in a single slash, one
 * with a backslash, or one resolving to another host or port yields an empty URL.
 */
#include "ImageAddress.h"

#include "core/AppState.h"

QUrl ImageAddress::onImageHost(const QString &path) {
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//")) ||
        path.contains(QLatin1Char('\\')))
        return {};
    const QUrl relative(path, QUrl::StrictMode);
    const QUrl base(AppState::instance().imageBaseUrl);
    if (!relative.isValid() || !relative.isRelative() || !base.isValid())
        return {};
    const QUrl url = base.resolved(relative);
    return url.host() == base.host() && url.port() == base.port() ? url : QUrl();
}
