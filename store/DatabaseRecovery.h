#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The launch check of the database file. A file that SQLite reports as damaged (it fails the quick integrity
// check, or reading it ends in SQLITE_CORRUPT or SQLITE_NOTADB) is moved aside whole (next to it, named
// with the time, and logged) so that a fresh one can be set up; every scan record, every message and
// every identity of a push stored lately that can still be read from it is then carried into the new file. A
// link where the file or one of SQLite's own files beside it belongs is damage too: the link itself is moved
// aside, and nothing is read or written through it. A sound file that lacks some of the tables is kept; the
// tables it lacks are reported. A file another program holds locked is waited for; if it stays locked, or
// cannot be read for another reason, it is kept as it is and reported, never taken for a damaged one.
class DatabaseRecovery {
public:
    static const QStringList &tableNames(); // the six tables of the schema

    struct Report {
        bool damaged = false;
        bool locked = false;       // held by another program past the wait: kept, nothing to set up now
        bool link = false;         // a link stood in the place of the file or of one beside it
        QString damage;            // what SQLite said about the damaged file
        QString movedTo;           // where the damaged file now lies
        QStringList missingTables; // tables a sound file lacks (empty for a new or empty file)

        // What carryOver() did.
        int carriedRecords = 0;    // scan records, sent or not
        int carriedMessages = 0;   // messages, favourite copies included, with their stars
        int carriedIdentities = 0; // identities of pushes stored lately
        bool unreadRows = false;   // some rows of the damaged file could not be read
        int notCarried = 0;        // rows read that could not be written into the new file

        // Something that was in the file is not in the new one (or may not be): the user is told.
        bool lostData() const { return link || unreadRows || notCarried > 0; }
    };

    // Also makes the file private to the user (0600), creating it empty when it is missing. A lock held by
    // another connection is waited for up to `waitMs`.
    static Report checkAtLaunch(const QString &path, const QDateTime &now, int waitMs);
    // Once the new file at `path` is set up: copies every readable scan record and message of the
    // damaged file moved aside, row by row past the pages that cannot be read, keeping each row's id (a
    // favourite copy keeps pointing at its message), in one transaction. Nothing when no file was moved.
    static void carryOver(const QString &path, Report &report);

private:
    enum class Finding { Sound, Damaged, Locked, Unreadable };
    // `problem` receives what SQLite said, `tables` the names of the tables of a sound file.
    static Finding inspect(const QString &path, int waitMs, QString &problem, QStringList &tables);
    // Moves the links among the file and its companions aside; true when there was one.
    static bool moveLinksAside(const QString &path, const QString &suffix);
    static QString moveAside(const QString &path, const QString &suffix);
};
