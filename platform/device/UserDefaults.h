#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

// The user-defaults store: one JSON object in AppPaths::defaultsFile(), written atomically (mode 0600) on
// every change so that a crash never loses a login. Types survive a restart: a text stays a text, an
// integer an integer, a bool a bool.
class UserDefaults {
public:
    static UserDefaults &standard();
    // Drops the standard store; the next standard() reloads it from the current data folder.
    static void resetStandard();

    explicit UserDefaults(const QString &filePath);

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // A null or invalid value removes the key.
    void setValue(const QString &key, const QVariant &value);
    void removeObject(const QString &key);
    // Several changes in one write (a null value removes its key).
    void setValues(const QVariantMap &changes);

    QString stringForKey(const QString &key) const; // a number gives its text; missing gives ""
    bool boolForKey(const QString &key) const;      // a non-zero number or "1"/"true"/"yes" is true
    int integerForKey(const QString &key) const;    // a text is read through LegacyNumber

    // Writes the file now; returns false when it could not be written.
    bool synchronize();

    QString filePath() const { return m_filePath; }

private:
    void load();
    // Changes the value in memory; true when it differs from what was there.
    bool applyValue(const QString &key, const QVariant &value);

    QString m_filePath;
    QJsonObject m_values;
};
