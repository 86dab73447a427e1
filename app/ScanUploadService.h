#pragma once

#include "net/BaseEngine.h"

#include <QJsonObject>
#include <QObject>

class DatabaseUtil;

// Sends scan records to the back end and marks the codes that the reply names as sent. It belongs to the
// application delegate, so a reply that arrives after its screen has gone still reaches the database.
class ScanUploadService : public QObject {
    Q_OBJECT
public:
    enum class MarkMode {
        FirstNamedCode, // a single scan: the first code of the reply
        AllNamedCodes,  // an upload of several records
    };

    ScanUploadService(BaseEngine *engine, DatabaseUtil *database, QObject *parent = nullptr);

    // Posts the fields (the "codes" list among them) to path, signed as the logged-in user. On a reply whose
    // "result" is "success" the named codes of userId's records become sent, then onReply runs if screen
    // still exists; onError likewise on a failed request. Records are marked before the screen hears of it.
    void upload(const QString &path, const QJsonObject &fields, MarkMode mode, const QString &userId,
                QObject *screen, BaseEngine::Completion onReply = {}, BaseEngine::ErrorHandler onError = {});

    // The codes that a reply names, as the given mode reads them.
    static QStringList namedCodes(const QJsonValue &reply, MarkMode mode);

private:
    BaseEngine *m_engine;
    DatabaseUtil *m_database;
};
