/*
 * Builders for scripted replies: json serialises an object or array compactly as the body, raw
 * sets any status, body and type, and silence turns answering off. delayed and trickled return
 * changed copies, so they chain, as in json(obj).delayed(100).trickled(5).
 */
#include "BackendReply.h"

#include <QJsonDocument>

BackendReply BackendReply::json(const QJsonObject &object, int status) {
    BackendReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

BackendReply BackendReply::json(const QJsonArray &array, int status) {
    BackendReply reply;
    reply.status = status;
    reply.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return reply;
}

BackendReply BackendReply::raw(int status, const QByteArray &body, const QByteArray &contentType) {
    BackendReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

BackendReply BackendReply::silence() {
    BackendReply reply;
    // Status, body and headers keep their defaults; only answer changes.
    reply.answer = false;
    return reply;
}

BackendReply BackendReply::delayed(int milliseconds) const {
    BackendReply copy = *this;
    copy.delayMs = milliseconds;
    return copy;
}

BackendReply BackendReply::trickled(int millisecondsPerByte) const {
    BackendReply copy = *this;
    copy.trickleMs = millisecondsPerByte;
    return copy;
}
