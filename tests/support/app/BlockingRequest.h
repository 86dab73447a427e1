#pragma once

#include "net/BaseEngine.h"

#include <QJsonObject>

// Sends one encrypted request and waits for its reply: for tests that check what the back end answers.
class BlockingRequest {
public:
    // The reply object; empty (with a warning naming the path) on a failed request or no reply in time.
    static QJsonObject post(BaseEngine *engine, const QString &path, const QJsonObject &fields,
                            BaseEngine::SignVariant variant,
                            const QString &formField = QStringLiteral("parm"), int timeoutMs = 5000);
};
