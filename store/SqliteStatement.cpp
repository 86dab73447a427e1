/*
 * Wraps one prepared SQLite statement; every method turns into a no-op or a neutral value when
 * preparing failed, so callers may chain binds and steps without checking isValid first.
 */
#include "SqliteStatement.h"

#include "SqliteConnection.h"

#include <QDebug>

#include <sqlite3.h>

SqliteStatement::SqliteStatement(const SqliteConnection &connection, const char *sql) {
    if (!connection.isOpen())
        return;
    if (sqlite3_prepare_v2(connection.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        qWarning("database: cannot prepare a statement: %s", sqlite3_errmsg(connection.handle()));
        // Finalising what prepare left behind (null or not) before clearing the pointer leaves no
        // half-made statement for the destructor.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::bind(int index, const QString &text) {
    if (m_stmt) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, needed because utf8 is destroyed at the end
        // of this block.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 number) {
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, number);
    return *this;
}

void SqliteStatement::reset() {
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // sqlite3_reset keeps the bound values, so clearing them is what makes a rerun start with
        // none.
        sqlite3_clear_bindings(m_stmt);
    }
}

int SqliteStatement::step() {
    // An unprepared statement reports SQLITE_MISUSE, so nextRow gives false and a loop over rows
    // ends at once.
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

bool SqliteStatement::nextRow() {
    return step() == SQLITE_ROW;
}

int SqliteStatement::columnInt(int column) const {
    return m_stmt ? sqlite3_column_int(m_stmt, column) : 0;
}

qint64 SqliteStatement::columnInt64(int column) const {
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

QString SqliteStatement::columnText(int column) const {
    if (!m_stmt)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return QString(""); // NULL column
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}
