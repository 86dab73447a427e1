#pragma once

#include <QString>

class SqliteConnection;
struct sqlite3_stmt;

// A prepared statement that is finalised when it goes out of scope. Values are always bound as parameters
// (1-based, in the order of the "?" in the text), never written into the statement text.
class SqliteStatement {
public:
    SqliteStatement(const SqliteConnection &connection, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    SqliteStatement &bind(int index, const QString &text);
    SqliteStatement &bind(int index, qint64 number);
    SqliteStatement &bind(int index, int number) { return bind(index, qint64(number)); }

    // Back to before the first step with no values bound, to run again.
    void reset();

    // One step; the SQLite result code (SQLITE_ROW, SQLITE_DONE or an error).
    int step();
    bool nextRow(); // a row was read

    int columnInt(int column) const;
    qint64 columnInt64(int column) const;
    QString columnText(int column) const; // NULL reads as empty text

private:
    sqlite3_stmt *m_stmt = nullptr;
};
