#pragma once

#include <QJsonValue>
#include <QString>

// How the screens read values of a back-end reply as text.
class JsonText {
public:
    // A text as it is, a number or bool in its text form, null or missing as empty text.
    static QString text(const QJsonValue &value);
    // Objects and lists as compact JSON (for the log lines the screens write), anything else as text().
    static QString compact(const QJsonValue &value);
};
