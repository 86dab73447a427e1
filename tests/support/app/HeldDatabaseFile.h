#pragma once

#include <QString>

#include <sqlite3.h>

// Another program's hold on a database file: a second SQLite connection of its own that takes the file's
// exclusive lock, as a program keeping an exclusive transaction open does, and keeps it until letGo() or
// until the object goes. Every other connection meanwhile waits out its busy timeout and fails.
class HeldDatabaseFile {
public:
    explicit HeldDatabaseFile(const QString &path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                                  nullptr) == SQLITE_OK;
    }
    ~HeldDatabaseFile() { letGo(); }
    HeldDatabaseFile(const HeldDatabaseFile &) = delete;
    HeldDatabaseFile &operator=(const HeldDatabaseFile &) = delete;

    bool isHeld() const { return m_held; }

    void letGo() {
        if (!m_db)
            return;
        if (m_held)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};
