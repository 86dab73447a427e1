#pragma once

#include <QJsonValue>
#include <QString>

class QLabel;

// Reads the reply of the required-options request: the "dicValue" of the field description named
// `dicName` in the list that "msg" carries as JSON text, as an integer. 0 (optional) for a reply that is not
// "success", an unreadable list, or a list without that name; the last entry of that name counts.
class RequiredOptions {
public:
    static int valueFor(const QJsonValue &reply, const QString &dicName);
    // The same value; 1 also stars the caption (its "captionText" after a red "* ").
    static int markCaption(QLabel *caption, const QJsonValue &reply, const QString &dicName);
};
