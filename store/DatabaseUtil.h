#pragma once

#include "store/CodeRecord.h"
#include "store/DatabaseRecovery.h"
#include "store/OfMessage.h"
#include "store/PushedMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

// The scan records, pushed messages and the schema version in "venora.sqlite" in the Documents folder.
// No cache and no long-lived connection: every operation opens the file, runs its statements and closes it,
// so any number of instances (one per screen) work on the same file. An instance may be used from a
// background thread (the home page's unread count) as long as it is not used by two threads at once.
// Every value is bound as a statement parameter.
class DatabaseUtil {
public:
    // How a read ended: every row it asked for was read; the file is held locked by another program (or
    // connection) past the busy timeout; or it could not be read for another reason. A read that did not
    // end as Read returns only what it read before it stopped, often nothing: that is not "nothing there".
    enum class ReadResult { Read, Held, Failed };

    QString getDBfile() const;
    bool isExistDB() const;
    bool createDB();
    // Runs a statement text of the program's own (no outside values); false when the text is empty, the
    // file cannot be opened or the statement fails.
    bool execSql(const QString &sql);
    bool createTable(const QString &sql);

    // Run once per launch: the launch check of the file (a damaged file is moved aside and its readable
    // scan records and messages are carried into a new one; a link in the file's place is moved
    // aside; lost tables are made again), then the schema set-up and upgrade to version "2", the lookup
    // indexes and write-ahead logging. False when another program holds the file locked past the busy
    // timeout: the file is kept as it is and nothing is set up. `recovery` receives what the check found
    // and carried.
    bool initDB(DatabaseRecovery::Report *recovery = nullptr);

    // Records of one user and terminal in one state, in table order; empty when there are none or the
    // file cannot be read.
    QList<CodeRecord> SearchCodeRecord(int state, const QString &userId, const QString &terminalCode);
    // As above, only those scanned on `date` ("yyyy-MM-dd"); from the `offset`-th of them on, at most `limit`
    // of them when it is not negative.
    QList<CodeRecord> SearchCodeRecordWithTime(const QString &date, int state, const QString &userId,
                                               const QString &terminalCode, int offset = 0, int limit = -1);
    // How many records of the user and terminal in that state each of `dates` holds (0 for a day without
    // any, or when the file cannot be read), in the order of `dates`.
    QList<int> CountCodeRecordWithTime(const QStringList &dates, int state, const QString &userId,
                                       const QString &terminalCode);
    // 0 = inserted; > 0 = this user already holds the code that many times, nothing inserted;
    // -1 = the file cannot be opened or the insert failed.
    int InsertCodeRecord(const CodeRecord &record);
    // Sets `state` on the records of `userId` that hold `code`. 0 on success, the SQLite error code on
    // failure, -1 when the file cannot be opened.
    int UpdateCodeRecord(int state, const QString &code, const QString &userId);
    // The same for every code of a reply, in one transaction: all are marked or, on a failure or a crash
    // part-way, none.
    int UpdateCodeRecords(int state, const QStringList &codes, const QString &userId);
    // Removes the records dated 8 days before today (UTC, by Clock::now()) or earlier.
    void DeleteCodeRecord();

    void InsertMsg(const OfMessage &message);
    // The messages in one transaction on one connection: all are stored or, on a failure or a crash
    // part-way, none. SQLITE_OK when they are, the SQLite error code when not, -1 when the file cannot
    // be opened.
    int InsertMsgs(const QList<OfMessage> &messages);
    // Pushed messages, in one transaction with their identities: a message whose identity its account
    // already stored is skipped, so a push the server delivers again is stored once. Identities older than
    // PushIdentityKeepDays are forgotten in the same transaction. Waits up to PushWriteBusyTimeoutMs for a
    // lock another connection holds (the caller is a writer thread, not the UI). SQLITE_OK with `stored` set
    // to the positions of the messages written, in order, the SQLite error code when none is, -1 when the
    // file cannot be opened.
    static constexpr int PushIdentityKeepDays = 30;
    static constexpr int PushWriteBusyTimeoutMs = 5000;
    int InsertPushedMsgs(const QList<PushedMessage> &messages, QList<int> *stored = nullptr);
    // Unread messages of types 1 to 3 of the account (or of one type). 0 when the query cannot run;
    // -1 when the file cannot be opened: callers take a negative result as "no count" (show 0), never
    // as a number.
    int SearchuUreadMsgCount(const QString &username);
    // `result`, when given, says how each of the reads below ended.
    int SearchuUreadMsgCount(const QString &username, qint64 type, ReadResult *result = nullptr);
    // At most one message: the newest by "stime" of the type.
    QList<OfMessage> SearchLastMsgWithType(qint64 type, const QString &username,
                                           ReadResult *result = nullptr);
    // At most one message: the newest favourite copy.
    QList<OfMessage> SearchCollectMsg(const QString &username, ReadResult *result = nullptr);
    // Every message of the type, newest "stime" first; the first `limit` of them when it is not negative.
    QList<OfMessage> SearchMsgWithType(qint64 type, const QString &username, int limit = -1,
                                       ReadResult *result = nullptr);
    void DeleteMsgWithType(qint64 type, const QString &username);
    void UpdateMsgtoIsread(qint64 type, const QString &username);
    void UpdateMsgWithCollect(int rowId, qint64 collect, const QString &username);
    void UpdateMsgCollectState(const QString &username); // clears every star of the account
    void DeleteCollectWithMsgid(qint64 msgid, const QString &username);
    // Whether the message has its favourite copy (false also when that cannot be read).
    bool HasCollectWithMsgid(qint64 msgid, const QString &username);
    void DeleteOfmessageWithid(qint64 rowId, const QString &username);

    // The v_info key/value table. get: true and `value` set when the key has a row, else `value` is left
    // as it was.
    bool getDBInfoValueWithKey(const QString &key, QString &value);
    bool insertDBInfoValueWithKey(const QString &key, const QString &value);
    bool updateDBInfoValueWithKey(const QString &key, const QString &value);
    bool setDBInfoValueWithKey(const QString &key, const QString &value); // always true

private:
    void setUpTables();
    void recreateTables(const QStringList &tables);
};
