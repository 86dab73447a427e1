/*
 * Builds the encrypted signHeader. After login, build gathers the session values from the
 * installed provider. It derives a check number from the time and the configuration, hashes the
 * signing text twice with Sha1::GetSha1 and encrypts the compact JSON header with ParamCipher. The
 * overloads without t read the time from Clock; those with t let callers fix it.
 */
#include "SignHeader.h"

#include "net/ParamCipher.h"
#include "net/Sha1.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

SignHeader::SessionProvider &sessionProvider() {
    static SignHeader::SessionProvider provider;
    return provider;
}

QString build(qint64 t, bool afterLogin) {
    QJsonObject header;
    QVariant userId;
    QVariant username;
    // Without a provider the ids stay null: signId is written as JSON null, signMobile as an empty
    // string, and the signing text falls back to N alone, as before login.
    if (afterLogin && sessionProvider()) {
        const auto session = sessionProvider()();
        userId = session.first;
        username = session.second;
    }
    if (afterLogin) {
        header.insert("signId", QJsonValue::fromVariant(userId));
        header.insert("signMobile", SignHeader::textOf(username));
    }
    const QString signingText =
        afterLogin ? SignHeader::signingText(t, userId, username) : SignHeader::signingText(t);
    header.insert("sign", Sha1::GetSha1(Sha1::GetSha1(signingText)));
    header.insert("signNum", QString::number(t));
    header.insert("deviceType", QStringLiteral("ios"));
    return ParamCipher::AES128ParmEncryptWithKey(
        QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)));
}

} // namespace

void SignHeader::setSessionProvider(SessionProvider provider) {
    sessionProvider() = std::move(provider);
}

QString SignHeader::withLoginSuccess() {
    return withLoginSuccess(Clock::secondsSinceEpoch());
}

QString SignHeader::withLoginBefore() {
    return withLoginBefore(Clock::secondsSinceEpoch());
}

QString SignHeader::withLoginSuccess(qint64 t) {
    return build(t, true);
}

QString SignHeader::withLoginBefore(qint64 t) {
    return build(t, false);
}

qint64 SignHeader::checkNumber(qint64 t) {
    const AppConfig &config = AppConfig::current();
    // A modulus of 0 is refused at start-up; keep t rather than divide by zero.
    const qint64 remainder = config.signM != 0 ? t % config.signM : t;
    // Unsigned arithmetic wraps where signed 64-bit arithmetic would overflow; the result is the two's
    // complement value the back end computes with its 64-bit integers.
    const quint64 wrapped = quint64(remainder) * quint64(config.signK) + quint64(config.signA);
    return qint64(wrapped);
}

QString SignHeader::signingText(qint64 t, const QVariant &userId, const QVariant &username) {
    const QString n = QString::number(checkNumber(t));
    // Only when both are null; a userId with a null username still gives its text, followed by an
    // empty text and N.
    if (userId.isNull() && username.isNull())
        return n;
    return textOf(userId) + textOf(username) + n;
}

QString SignHeader::textOf(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Numbers stored through JSON come back as doubles; an id of 123 reads "123", not "123.0".
        const double number = value.toDouble();
        // The bound keeps the cast exact, below 2^53, where doubles still hold every integer;
        // other numbers are written with 17 significant digits, so 0.1 reads
        // "0.10000000000000001".
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    default:
        return value.toString();
    }
}
