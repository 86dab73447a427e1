#pragma once

#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

// Builds the "signHeader" value: a JSON object carrying the request time and a doubly hashed check text,
// encrypted like the request envelope.
class SignHeader {
public:
    // Returns the stored session values "userId" and "username" (the application wires it to the
    // user-defaults store). Without a provider both are empty.
    using SessionProvider = std::function<QPair<QVariant, QVariant>()>;
    static void setSessionProvider(SessionProvider provider);

    static QString withLoginSuccess(); // with "signId" and "signMobile"
    static QString withLoginBefore();

    // The pieces, for callers that need a fixed time t (seconds since 1970).
    static QString withLoginSuccess(qint64 t);
    static QString withLoginBefore(qint64 t);
    // N = (t mod M) * K + A in 64-bit two's complement arithmetic with wrap-around.
    static qint64 checkNumber(qint64 t);
    // After login: text of userId, then username, then N; before login (null ids): N alone.
    static QString signingText(qint64 t, const QVariant &userId = {}, const QVariant &username = {});
    // How a stored value reads inside the signing text ("123" for the number 123).
    static QString textOf(const QVariant &value);
};
