// A reply body as the engine hands it to a completion, read the way the screens read it: texts, and every
// value as the legacy number reader reads a reply number (page counts, states, amounts).
#include "core/LegacyNumber.h"
#include "net/BaseEngine.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>

namespace {
void walk(const QJsonValue &value, int depth) {
    if (depth > 64)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        (void)object.value(QStringLiteral("result")).toString();
        (void)object.value(QStringLiteral("msg")).toVariant().toString();
        for (auto it = object.begin(); it != object.end(); ++it)
            walk(it.value(), depth + 1);
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            walk(item, depth + 1);
    } else {
        (void)value.toVariant().toString();
        (void)LegacyNumber::intValue(value.toVariant());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    walk(BaseEngine::replyValue(body, BaseEngine::ReplyForm::Json), 0);
    (void)BaseEngine::replyValue(body, BaseEngine::ReplyForm::Text);
    return 0;
}
