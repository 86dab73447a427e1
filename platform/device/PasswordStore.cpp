/*
 * Wraps the three QtKeychain jobs behind static calls. Each call builds a job under the current
 * service name and hands it to run, which sets the key, logs failures and invokes a typed
 * completion. The service name is a process-wide static, so setServiceName affects only jobs made
 * after it.
 */
#include "platform/device/PasswordStore.h"

#include <qt6keychain/keychain.h>

#include <QDebug>
#include <QPointer>

namespace {

QString &service() {
    static QString name = QStringLiteral("venora");
    return name;
}

// Runs `then` once the job finished, unless the context that was given is gone by then.
template <typename Job, typename Then> void run(Job *job, const QString &key, QObject *context, Then then) {
    // Auto-delete frees the job once it has finished. With the insecure fallback off, a missing
    // keyring shows up as an error.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    const bool bound = context != nullptr;
    QPointer<QObject> guard(context);
    QObject::connect(job, &QKeychain::Job::finished, job, [=](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            qWarning().noquote() << QStringLiteral("keyring: %1 (%2)").arg(finished->errorString(), key);
        // Without a context the completion always runs; with one, it is dropped once the context
        // has been destroyed.
        if (bound && !guard)
            return;
        then(static_cast<Job *>(finished));
    });
    job->start();
}

} // namespace

QString PasswordStore::serviceName() {
    return service();
}

void PasswordStore::setServiceName(const QString &name) {
    service() = name;
}

void PasswordStore::write(const QString &key, const QString &password, QObject *context, DoneCallback done) {
    auto *job = new QKeychain::WritePasswordJob(service());
    job->setTextData(password);
    run(job, key, context, [done](QKeychain::WritePasswordJob *finished) {
        if (done)
            done(finished->error() == QKeychain::NoError);
    });
}

void PasswordStore::read(const QString &key, QObject *context, ReadCallback callback) {
    auto *job = new QKeychain::ReadPasswordJob(service());
    run(job, key, context, [callback](QKeychain::ReadPasswordJob *finished) {
        // Only NoError counts as found; EntryNotFound and every other error give an empty text and
        // false.
        const bool found = finished->error() == QKeychain::NoError;
        if (callback)
            callback(found ? finished->textData() : QString(), found);
    });
}

void PasswordStore::remove(const QString &key, QObject *context, DoneCallback done) {
    auto *job = new QKeychain::DeletePasswordJob(service());
    run(job, key, context, [done](QKeychain::DeletePasswordJob *finished) {
        // A missing entry counts as removed, so deleting twice reports ok both times.
        if (done)
            done(finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound);
    });
}
