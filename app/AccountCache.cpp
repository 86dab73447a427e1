/*
 * Clears the cached balance keys by handing the user defaults one map that pairs each key with a
 * null value, set in one call.
 */
#include "AccountCache.h"

#include "platform/device/UserDefaults.h"

#include <QVariantMap>

QStringList AccountCache::keys() {
    return {QStringLiteral("baseDpIntegral"), QStringLiteral("baseIntegral"), QStringLiteral("banlance")};
}

void AccountCache::clear() {
    QVariantMap absent;
    for (const QString &key : keys())
        absent.insert(key, QVariant());
    UserDefaults::standard().setValues(absent);
}
