#pragma once

#include "store/CodeRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The launch check of the database file. A file that SQLite reports as damaged (it fails the quick integrity
// check, or reading it ends in SQLITE_CORRUPT or SQLITE_NOTADB) is moved aside whole (next to it, named
// with the time, and logged) so that a fresh one can be set up; the unsent scan records that can still be
// read from it are kept to be carried into the new file. A sound file that lacks some of the tables is kept;
// the tables it lacks are reported. A file another program holds locked is waited for; if it stays locked,
// or cannot be read for another reason, it is kept as it is and reported, never taken for a damaged one.
class DatabaseRecovery {
public:
    static const QStringList &tableNames(); // the six tables of the schema

    struct Report {
        bool damaged = false;
        bool locked = false;       // held by another program past the wait: kept, nothing to set up now
        QString damage;            // what SQLite said about the damaged file
        QString movedTo;           // where the damaged file now lies
        QList<CodeRecord> unsent;  // records of state 0 read from the damaged file
        QStringList missingTables; // tables a sound file lacks (empty for a new or empty file)
    };

    // Also makes the file private to the user (0600), creating it empty when it is missing. A lock held by
    // another connection is waited for up to `waitMs`.
    static Report checkAtLaunch(const QString &path, const QDateTime &now, int waitMs);
    // Adds the records to the file in one transaction; how many were written.
    static int carryOver(const QString &path, const QList<CodeRecord> &records);

private:
    enum class Finding { Sound, Damaged, Locked, Unreadable };
    // `problem` receives what SQLite said, `tables` the names of the tables of a sound file.
    static Finding inspect(const QString &path, int waitMs, QString &problem, QStringList &tables);
    static QList<CodeRecord> readUnsent(const QString &path);
    static QString moveAside(const QString &path, const QDateTime &now);
};
