#include "PageCommand.h"

std::optional<QString> PageCommand::value(int index) const {
    if (index < 0 || index >= values.size())
        return std::nullopt;
    return values.at(index);
}

std::optional<PageCommand> PageCommand::parse(const QUrl &url) {
    return parse(url.toString(QUrl::FullyEncoded));
}

std::optional<PageCommand> PageCommand::parse(const QString &absoluteAddress) {
    const QStringList parts = absoluteAddress.split(QLatin1Char(':'));
    if (parts.size() < 3 || parts.at(0) != scheme())
        return std::nullopt;
    // The values are read as the text they stand for: a script with quotes arrives percent-encoded.
    QStringList values;
    for (const QString &value : parts.at(2).split(QLatin1Char(';')))
        values << QUrl::fromPercentEncoding(value.toUtf8());
    return PageCommand{parts.at(1), values};
}
