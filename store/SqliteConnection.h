#pragma once

#include <QString>

struct sqlite3;

// One open handle on a database file for the length of one operation: the destructor closes it exactly once,
// also when opening failed (SQLite hands out a handle even then). The file is opened without following a
// link in its place.
class SqliteConnection {
public:
    // How long an operation waits for a lock another connection holds (the home page's background count,
    // another screen) before it fails.
    static constexpr int BusyTimeoutMs = 2000;

    explicit SqliteConnection(const QString &path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool isOpen() const { return m_open; }
    sqlite3 *handle() const { return m_db; }

    // Runs a statement that takes no values and returns no rows; false when it fails.
    bool exec(const char *sql);
    QString errorMessage() const;
    int changes() const;

private:
    sqlite3 *m_db = nullptr;
    bool m_open = false;
};
