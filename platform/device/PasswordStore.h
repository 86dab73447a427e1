#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Passwords in the system keyring (Secret Service through QtKeychain), one entry per key under the
// application's service name. There is no fallback store: where no keyring answers, a write fails and a read
// finds nothing, so the password is simply not remembered. Every operation is asynchronous and calls back on
// the main thread, and only while `context` (when given) exists. Passwords never reach a log.
class PasswordStore {
public:
    using ReadCallback = std::function<void(const QString &password, bool found)>;
    using DoneCallback = std::function<void(bool ok)>;

    static void write(const QString &key, const QString &password, QObject *context = nullptr,
                      DoneCallback done = {});
    static void read(const QString &key, QObject *context, ReadCallback callback);
    static void remove(const QString &key, QObject *context = nullptr, DoneCallback done = {});

    // "venora" unless set (tests use a service of their own so they never touch a user's entries).
    static QString serviceName();
    static void setServiceName(const QString &service);
};
