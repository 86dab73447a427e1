/*
 * Parses the required-options reply for one named entry and stars the caption when that entry's
 * value is 1.
 */
#include "RequiredIdentity.h"

#include "core/LegacyNumber.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

std::optional<int> RequiredIdentity::read(const QJsonValue &value, const QString &name) {
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success"))
        return std::nullopt;
    const QJsonValue list =
        Utils::MutableArrayWithJsonString(JsonText::text(reply.value(QStringLiteral("msg"))));
    if (!list.isArray())
        return std::nullopt;
    std::optional<int> required;
    // Every entry is scanned; if several carry the name, the last one's value wins.
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonObject option = entry.toObject();
        if (option.value(QStringLiteral("dicName")).toString() == name)
            required = LegacyNumber::intValue(option.value(QStringLiteral("dicValue")).toVariant());
    }
    return required;
}

void RequiredIdentity::markRequired(QLabel *caption) {
    FormRows::setStarredText(caption, QStringLiteral("* ") + FormRows::plainText(caption));
}

std::optional<int> RequiredIdentity::markCaption(QLabel *caption, const QJsonValue &reply,
                                                 const QString &name) {
    const std::optional<int> required = read(reply, name);
    // Any other value, or none, leaves the caption as it is; the value is still returned to the
    // caller.
    if (required == 1)
        markRequired(caption);
    return required;
}
