/*
 * Turns the required-options reply into a per-field integer and, for 1, stars a form caption.
 */
#include "RequiredOptions.h"

#include "core/LegacyNumber.h"
#include "ui/account/registration/RegistrationStyle.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

int RequiredOptions::valueFor(const QJsonValue &reply, const QString &dicName) {
    const QJsonObject object = reply.toObject();
    if (JsonText::text(object.value(QStringLiteral("result"))) != QLatin1String("success"))
        return 0;
    // A missing or unparsable "msg" gives an empty array here, so the loop runs zero times.
    const QJsonArray list =
        Utils::MutableArrayWithJsonString(JsonText::text(object.value(QStringLiteral("msg")))).toArray();
    int value = 0;
    for (const QJsonValue &entry : list) {
        const QJsonObject field = entry.toObject();
        if (JsonText::text(field.value(QStringLiteral("dicName"))) == dicName)
            value = LegacyNumber::intValue(field.value(QStringLiteral("dicValue")).toVariant());
    }
    return value;
}

int RequiredOptions::markCaption(QLabel *caption, const QJsonValue &reply, const QString &dicName) {
    const int value = valueFor(reply, dicName);
    // Only exactly 1 stars the caption; other values are returned without styling. The caption
    // must be non-null then and carry a "captionText" property, or the starred text is just "* ".
    if (value == 1)
        RegistrationStyle::setRequiredCaption(caption, QStringLiteral("* ") +
                                                           caption->property("captionText").toString());
    return value;
}
