/*
 * Turns the engine's asynchronous encrypted post into a blocking call for tests. It runs a local
 * event loop until a reply, an error or the timeout quits it.
 */
#include "BlockingRequest.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

QJsonObject BlockingRequest::post(BaseEngine *engine, const QString &path, const QJsonObject &fields,
                                  BaseEngine::SignVariant variant, const QString &formField, int timeoutMs) {
    QEventLoop loop;
    QJsonObject reply;
    bool answered = false;
    engine->postEncrypted(
        path, fields, variant, &loop,
        [&](const QJsonValue &value) {
            reply = value.toObject();
            answered = true;
            loop.quit();
        },
        [&](const NetworkError &error) {
            qWarning() << path << "request failed" << error.code;
            answered = true;
            loop.quit();
        },
        formField);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // If a callback already ran inside postEncrypted, there is nothing to wait for.
    if (!answered)
        loop.exec();
    if (!answered)
        qWarning() << path << "no reply";
    return reply;
}
