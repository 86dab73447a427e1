#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

// One scripted answer of the fake back end: any status, any body, an optional delay, or no answer at all.
struct BackendReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json;charset=UTF-8";
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    int delayMs = 0;    // wait this long before answering
    bool answer = true; // false: read the request and never answer
    int trickleMs = 0;  // > 0: the head at once, then the body one byte every trickleMs

    static BackendReply json(const QJsonObject &object, int status = 200);
    static BackendReply json(const QJsonArray &array, int status = 200);
    static BackendReply raw(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static BackendReply silence();
    BackendReply delayed(int milliseconds) const;
    BackendReply trickled(int millisecondsPerByte) const;
};
