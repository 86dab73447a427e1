/*
 * Sends scan records to the back end and, on a successful reply, marks the codes the reply names
 * as sent, on the database thread, before the caller's reply callback runs. upload() and
 * uploadRecords() both end in post(); uploadRecords() first builds the request body on a worker
 * thread and posts when its watcher finishes. Each send given a screen holds a ticket in m_pending
 * from the call until its callback has run or been skipped, and hasChangesPending() reads those
 * tickets. A destroyed screen only loses its callbacks: the marking and the end of its ticket
 * still happen.
 */
#include "ScanUploadService.h"

#include "net/RequestEnvelope.h"
#include "net/SignHeader.h"
#include "store/DatabaseWorker.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

ScanUploadService::ScanUploadService(BaseEngine *engine, DatabaseWorker *database, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_database(database) {}

// Any reply whose "result" is not exactly "success" names no codes. Example: obj.codes =
// [{"barCode":""},{"barCode":"A1"}] gives an empty list in FirstNamedCode mode, because the loop
// stops after the first entry whether or not it had a code, and ["A1"] in AllNamedCodes mode.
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
    post(path, {}, fields, mode, userId, waitingScreen(screen), std::move(onReply), std::move(onError));
}

ScanUploadService::Screen ScanUploadService::waitingScreen(QObject *screen) {
    if (!screen)
        return {};
    // Tickets start at 1, so the ticket 0 of a send without a screen is never in m_pending and
    // ended() removes nothing for it.
    const quint64 ticket = ++m_lastTicket;
    m_pending.insert(ticket, screen);
    return {screen, true, ticket};
}

void ScanUploadService::ended(const Screen &screen) {
    m_pending.remove(screen.ticket);
}

bool ScanUploadService::hasChangesPending(const QObject *screen) const {
    if (!screen)
        return false;
    for (const QPointer<QObject> &asker : m_pending) {
        // Walking up the parent chain lets a send asked for by a child object count for the screen
        // above it; a destroyed asker reads as null and ends the walk at once.
        for (const QObject *object = asker; object; object = object->parent()) {
            if (object == screen)
                return true;
        }
    }
    return false;
}

void ScanUploadService::uploadRecords(const QString &path, const QList<CodeRecord> &records,
                                      const QJsonObject &otherFields, const QString &userId, QObject *screen,
                                      BaseEngine::Completion onReply, BaseEngine::ErrorHandler onError) {
    struct Body {
        QJsonObject fields;
        QVariantMap form;
    };
    auto *making = new QFutureWatcher<Body>(this);
    // Sent also when the screen has gone meanwhile: the user asked for it.
    const Screen asker = waitingScreen(screen);
    connect(making, &QFutureWatcher<Body>::finished, this,
            [=, this, onReply = std::move(onReply), onError = std::move(onError)]() mutable {
                // The watcher is still emitting finished here, so it is deleted later rather than
                // now; its result stays readable until the event loop deletes it.
                making->deleteLater();
                const Body body = making->result();
                post(path, body.form, body.fields, MarkMode::AllNamedCodes, userId, asker, std::move(onReply),
                     std::move(onError));
            });
    // The records and fields are copied into the task, so it does not depend on the caller's lists
    // once upload starts.
    making->setFuture(QtConcurrent::run([records, fields = otherFields] {
        QJsonArray codes;
        for (const CodeRecord &record : records)
            codes.append(QJsonObject{{QStringLiteral("barCode"), record.barCode},
                                     {QStringLiteral("time"), record.time}});
        Body body{fields, {}};
        body.fields.insert(QStringLiteral("codes"), codes);
        body.form = RequestEnvelope::formFields(body.fields);
        return body;
    }));
}

// Posts the form made from the fields when there is one, else the fields as the engine makes them (which
// also reports a form that cannot be made).
void ScanUploadService::post(const QString &path, const QVariantMap &form, const QJsonObject &fields,
                             MarkMode mode, const QString &userId, const Screen &screen,
                             BaseEngine::Completion onReply, BaseEngine::ErrorHandler onError) {
    // The screen's callbacks run only while it exists; the send ends for it either way.
    auto completion = [this, mode, userId, screen, onReply](const QJsonValue &reply) {
        // onReply waits for this marking through then(), so the caller hears of the reply only
        // after the records are marked.
        auto marking = m_database->run([reply, mode, userId](DatabaseUtil &database) {
            if (const QStringList codes = namedCodes(reply, mode); !codes.isEmpty())
                database.UpdateCodeRecords(1, codes, userId);
        });
        DatabaseWorker::then(marking, this, [this, screen, onReply, reply] {
            // A send without a screen always gets its callback; one with a screen gets it only
            // while that object still exists.
            if (onReply && (!screen.given || screen.object))
                onReply(reply);
            ended(screen);
        });
    };
    auto failure = [this, screen, onError](const NetworkError &error) {
        if (onError && (!screen.given || screen.object))
            onError(error);
        ended(screen);
    };
    const QString header = SignHeader::withLoginSuccess();
    // A null signing header also falls back to postEncrypted, as an empty form does.
    if (form.isEmpty() || header.isNull()) {
        m_engine->postEncrypted(path, fields, BaseEngine::SignVariant::LoginSuccess, this, completion,
                                failure);
        return;
    }
    m_engine->postSomethingToAES(path, form, header, this, completion, failure);
}
