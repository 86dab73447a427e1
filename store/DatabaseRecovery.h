#pragma once

#include "store/CodeRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The launch check of the database file. A file that cannot be opened, fails SQLite's quick integrity check
// or is no database at all is moved aside whole (next to it, named with the time, and logged) so that a
// fresh one can be set up; the unsent scan records that can still be read from it are kept to be carried
// into the new file. A sound file that lacks some of the tables is kept; the tables it lacks are reported.
class DatabaseRecovery {
public:
    static const QStringList &tableNames(); // the six tables of the schema

    struct Report {
        bool damaged = false;
        QString damage;            // what SQLite said about the damaged file
        QString movedTo;           // where the damaged file now lies
        QList<CodeRecord> unsent;  // records of state 0 read from the damaged file
        QStringList missingTables; // tables a sound file lacks (empty for a new or empty file)
    };

    // Also makes the file private to the user (0600), creating it empty when it is missing.
    static Report checkAtLaunch(const QString &path, const QDateTime &now);
    // Adds the records to the file in one transaction; how many were written.
    static int carryOver(const QString &path, const QList<CodeRecord> &records);

private:
    static QString findDamage(const QString &path, QStringList &tables);
    static QList<CodeRecord> readUnsent(const QString &path);
    static QString moveAside(const QString &path, const QDateTime &now);
};
