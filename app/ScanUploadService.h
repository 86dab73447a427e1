#pragma once

#include "net/BaseEngine.h"
#include "store/CodeRecord.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class DatabaseWorker;

// Sends scan records to the back end and marks the codes that the reply names as sent. It belongs to the
// application delegate, so a reply that arrives after its screen has gone still reaches the database.
// The marking runs on the database thread. A send changes something on the back end: the screen that asked
// for it waits for it (hasChangesPending), as it waits for its own changes.
class ScanUploadService : public QObject {
    Q_OBJECT
public:
    enum class MarkMode {
        FirstNamedCode, // a single scan: the first code of the reply
        AllNamedCodes,  // an upload of several records
    };

    ScanUploadService(BaseEngine *engine, DatabaseWorker *database, QObject *parent = nullptr);

    // Posts the fields (the "codes" list among them) to path, signed as the logged-in user. On a reply whose
    // "result" is "success" the named codes of userId's records become sent, then onReply runs if screen
    // still exists; onError likewise on a failed request. Records are marked before the screen hears of it.
    void upload(const QString &path, const QJsonObject &fields, MarkMode mode, const QString &userId,
                QObject *screen, BaseEngine::Completion onReply = {}, BaseEngine::ErrorHandler onError = {});
    // The same for many records at once (every code the reply names is marked): "codes" lists each record's
    // "barCode" and "time" beside the other fields. The request body is made off the UI thread.
    void uploadRecords(const QString &path, const QList<CodeRecord> &records, const QJsonObject &otherFields,
                       const QString &userId, QObject *screen, BaseEngine::Completion onReply = {},
                       BaseEngine::ErrorHandler onError = {});

    // The codes that a reply names, as the given mode reads them.
    static QStringList namedCodes(const QJsonValue &reply, MarkMode mode);

    // Whether a send that the screen (or an object under it) asked for has not yet ended for it: from the
    // call, through making the body, the request and the marking of the named codes, until its callback has
    // run (or would have, had it given one).
    bool hasChangesPending(const QObject *screen) const;

private:
    // The screen that asked, if any: its callbacks run only while it exists. ticket names the send in
    // m_pending while the screen waits for it.
    struct Screen {
        QPointer<QObject> object;
        bool given = false;
        quint64 ticket = 0;
    };
    Screen waitingScreen(QObject *screen);
    void ended(const Screen &screen);
    void post(const QString &path, const QVariantMap &form, const QJsonObject &fields, MarkMode mode,
              const QString &userId, const Screen &screen, BaseEngine::Completion onReply,
              BaseEngine::ErrorHandler onError);

    BaseEngine *m_engine;
    DatabaseWorker *m_database;
    QHash<quint64, QPointer<QObject>> m_pending; // the screens of the sends that have not ended for them
    quint64 m_lastTicket = 0;
};
