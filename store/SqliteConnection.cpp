#include "SqliteConnection.h"

#include "core/AppPaths.h"

#include <QDebug>

#include <sqlite3.h>

SqliteConnection::SqliteConnection(const QString &path) {
    // A link in the file's place (or in the place of its journal or write-ahead log) is refused, never
    // followed; the launch check moves such a link aside.
    const QByteArray file = AppPaths::withRealFolders(path).toUtf8();
    const int rc = sqlite3_open_v2(
        file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    m_open = rc == SQLITE_OK;
    if (!m_open) {
        qWarning("database: cannot open the file: %s", m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        return;
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
}

SqliteConnection::~SqliteConnection() {
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool SqliteConnection::exec(const char *sql) {
    if (!m_open)
        return false;
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        qWarning("database: statement failed: %s", error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

QString SqliteConnection::errorMessage() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

int SqliteConnection::changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}
