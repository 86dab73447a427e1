#include "ScanUploadService.h"

#include "store/DatabaseUtil.h"

#include <QJsonArray>
#include <QPointer>

ScanUploadService::ScanUploadService(BaseEngine *engine, DatabaseUtil *database, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_database(database) {}

QStringList ScanUploadService::namedCodes(const QJsonValue &reply, MarkMode mode) {
    const QJsonObject object = reply.toObject();
    if (object.value(QStringLiteral("result")).toString() != QStringLiteral("success"))
        return {};
    const QJsonArray codes =
        object.value(QStringLiteral("obj")).toObject().value(QStringLiteral("codes")).toArray();
    QStringList named;
    for (const QJsonValue &entry : codes) {
        const QJsonValue barCode = entry.toObject().value(QStringLiteral("barCode"));
        if (barCode.isString() && !barCode.toString().isEmpty())
            named << barCode.toString();
        if (mode == MarkMode::FirstNamedCode)
            break;
    }
    return named;
}

void ScanUploadService::upload(const QString &path, const QJsonObject &fields, MarkMode mode,
                               const QString &userId, QObject *screen, BaseEngine::Completion onReply,
                               BaseEngine::ErrorHandler onError) {
    QPointer<QObject> screenGuard(screen);
    const bool hasScreen = screen != nullptr;
    m_engine->postEncrypted(
        path, fields, BaseEngine::SignVariant::LoginSuccess, this,
        [this, mode, userId, screenGuard, hasScreen, onReply](const QJsonValue &reply) {
            if (const QStringList codes = namedCodes(reply, mode); !codes.isEmpty())
                m_database->UpdateCodeRecords(1, codes, userId);
            if (onReply && (!hasScreen || screenGuard))
                onReply(reply);
        },
        [screenGuard, hasScreen, onError](const NetworkError &error) {
            if (onError && (!hasScreen || screenGuard))
                onError(error);
        });
}
