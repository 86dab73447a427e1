#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A command a mall page sends the app by navigating to "integralshopclass:<name>:<v1>;<v2>...". The address
// is split at ":"; with fewer than three parts, or another first part, it is no command. Only the third part
// carries values, so a value holding another ":" ends there. Values are percent-decoded after the split.
struct PageCommand {
    static QString scheme() { return QStringLiteral("integralshopclass"); }

    QString name;
    QStringList values;

    // The value at index, or nothing when the command lacks it.
    std::optional<QString> value(int index) const;

    static std::optional<PageCommand> parse(const QUrl &url);
    static std::optional<PageCommand> parse(const QString &absoluteAddress);
};
