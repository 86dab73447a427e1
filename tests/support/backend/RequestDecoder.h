#pragma once

#include "tests/support/backend/RecordedRequest.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// Decoding of request bodies as a form-handling back end does it.
class RequestDecoder {
public:
    // application/x-www-form-urlencoded: "+" is a space, %XX a byte, UTF-8 text.
    static QMap<QString, QString> parseForm(const QByteArray &body);
    // multipart/form-data with the boundary named in the Content-Type value; parts in order.
    static QList<MultipartPart> parseMultipart(const QByteArray &body, const QByteArray &contentType);
    // The value of a "name=value" parameter of a header value such as Content-Disposition, unquoted.
    static QByteArray headerParameter(const QByteArray &headerValue, const QByteArray &name);
};
