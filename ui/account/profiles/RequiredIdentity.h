#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

class QLabel;

// Reads whether the back end requires the ID number from a required-options reply: the value of the
// entry named `name` ("identity_terminal" for terminals), or nothing when the reply is no "success", its
// "msg" no JSON list, or the list has no such entry.
class RequiredIdentity {
public:
    static std::optional<int> read(const QJsonValue &reply, const QString &name);
    // "* " before the caption, the star in red.
    static void markRequired(QLabel *caption);
    // The value read; 1 also marks the caption required.
    static std::optional<int> markCaption(QLabel *caption, const QJsonValue &reply, const QString &name);
};
