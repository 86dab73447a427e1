/*
 * Keeps the whole store as one in-memory JSON object, loaded once by the constructor and rewritten
 * in full by synchronize after any call that changes it. applyValue is the single place a change
 * is judged, so setValue, setValues and removeObject write only when something differs. The typed
 * readers convert from whatever JSON type is stored instead of failing. standard() holds one
 * lazily built store in a static unique_ptr that resetStandard destroys.
 */
#include "platform/device/UserDefaults.h"

#include "core/AppPaths.h"
#include "core/LegacyNumber.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QtDebug>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

std::unique_ptr<UserDefaults> &standardStore() {
    static std::unique_ptr<UserDefaults> store;
    return store;
}

} // namespace

UserDefaults &UserDefaults::standard() {
    auto &store = standardStore();
    if (!store)
        store = std::make_unique<UserDefaults>(AppPaths::defaultsFile());
    return *store;
}

void UserDefaults::resetStandard() {
    standardStore().reset();
}

UserDefaults::UserDefaults(const QString &filePath)
    : m_filePath(filePath) {
    load();
}

void UserDefaults::load() {
    // Never read through a link: one in the file's place, or in its folder's, is moved aside and the store
    // starts empty.
    QFile file(m_filePath);
    // If the folder cannot be made or the file cannot be opened, the store simply starts empty and
    // nothing is renamed.
    if (!AppPaths::ensureFolder(QFileInfo(m_filePath).absolutePath()) || !AppPaths::openForReading(file))
        return;
    const QByteArray content = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // Valid JSON that is not an object, such as an array, is treated as damaged too.
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_values = document.object();
        return;
    }
    // Keep the damaged file for inspection and start empty.
    const QString aside = m_filePath + QLatin1String(".corrupt-") +
                          QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmsszzz");
    // The suffix is a UTC timestamp to the millisecond, so repeated damage leaves separate files.
    // In both branches m_values stays empty, and the next write creates a fresh store.
    if (!QFile::rename(m_filePath, aside))
        qWarning("UserDefaults: the damaged store could not be moved aside");
    else
        qWarning("UserDefaults: the store was damaged and has been moved aside");
}

QVariant UserDefaults::value(const QString &key) const {
    const QJsonValue value = m_values.value(key);
    // A key stored as JSON null reads as an invalid QVariant, though contains() still reports it.
    if (value.isUndefined() || value.isNull())
        return {};
    return value.toVariant();
}

bool UserDefaults::contains(const QString &key) const {
    return m_values.contains(key);
}

bool UserDefaults::applyValue(const QString &key, const QVariant &value) {
    const QJsonValue json =
        value.isValid() && !value.isNull() ? QJsonValue::fromVariant(value) : QJsonValue();
    // Also reached when fromVariant cannot convert the type. Removing an absent key reports no
    // change, so no write happens.
    if (json.isNull() || json.isUndefined()) {
        if (!m_values.contains(key))
            return false;
        m_values.remove(key);
        return true;
    }
    // Setting the value already stored, for example 5 over 5, reports no change and skips the file
    // write.
    if (m_values.value(key) == json)
        return false;
    m_values.insert(key, json);
    return true;
}

void UserDefaults::setValue(const QString &key, const QVariant &value) {
    if (applyValue(key, value))
        synchronize();
}

void UserDefaults::setValues(const QVariantMap &changes) {
    bool changed = false;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        changed = applyValue(it.key(), it.value()) || changed;
    if (changed)
        synchronize();
}

void UserDefaults::removeObject(const QString &key) {
    setValue(key, QVariant());
}

QString UserDefaults::stringForKey(const QString &key) const {
    const QJsonValue value = m_values.value(key);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // A stored 3 gives "3", and 2.5 gives "2.5".
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

bool UserDefaults::boolForKey(const QString &key) const {
    const QJsonValue value = m_values.value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0;
    case QJsonValue::String: {
        // The text is trimmed and lowercased first, so " Yes " counts as true; anything else falls
        // back to LegacyNumber.
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") ||
               LegacyNumber::intValue(text) != 0;
    }
    default:
        return false;
    }
}

int UserDefaults::integerForKey(const QString &key) const {
    const QJsonValue value = m_values.value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        // Clamped like every other number read: 1e308 in a reply or the file must not overflow.
        return LegacyNumber::intValue(QVariant(value.toDouble()));
    case QJsonValue::String:
        return LegacyNumber::intValue(value.toString());
    default:
        return 0;
    }
}

bool UserDefaults::synchronize() {
    // A saved file replaces what a link in its place points at: a link there, or where its folder belongs,
    // is moved aside first.
    if (!AppPaths::ensureFolder(QFileInfo(m_filePath).absolutePath()) ||
        !AppPaths::moveLinkAside(m_filePath)) {
        qWarning("UserDefaults: the store's folder could not be made");
        return false;
    }
    // QSaveFile writes to a temporary file, and only commit() replaces the store, so a failed
    // write leaves the previous file as it was.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("UserDefaults: the store could not be opened for writing");
        return false;
    }
#ifdef Q_OS_UNIX
    // Restrict the temporary file before anything is written into it; the rename keeps its mode.
    ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
#else
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qWarning("UserDefaults: the store could not be written");
        return false;
    }
    return true;
}
