#pragma once

#include "net/BaseEngine.h"
#include "store/CodeRecord.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

class DatabaseWorker;

// Sends scan records to the back end and marks the codes that the reply names as sent. It belongs to the
// application delegate, so a reply that arrives after its screen has gone still reaches the database.
// The marking runs on the database thread.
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

private:
    // The screen that asked, if any: its callbacks run only while it exists.
    struct Screen {
        QPointer<QObject> object;
        bool given = false;
    };
    void post(const QString &path, const QVariantMap &form, const QJsonObject &fields, MarkMode mode,
              const QString &userId, const Screen &screen, BaseEngine::Completion onReply,
              BaseEngine::ErrorHandler onError);

    BaseEngine *m_engine;
    DatabaseWorker *m_database;
};
