/*
 * Routes all Qt log output into one shared list guarded by a mutex, since lines may come from any
 * thread. Each capture clears the list, installs its handler, and puts the previous handler back
 * when it goes.
 */
#include "LogCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex &lock() {
    static QMutex mutex;
    return mutex;
}

QStringList &captured() {
    static QStringList lines;
    return lines;
}
} // namespace

LogCapture::LogCapture() {
    QMutexLocker locker(&lock());
    captured().clear();
    // Lines may come from any thread.
    m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        QMutexLocker locker(&lock());
        captured() << message;
    });
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    QMutexLocker locker(&lock());
    captured().clear();
}

// Returns a copy taken under the lock.
QStringList LogCapture::lines() const {
    QMutexLocker locker(&lock());
    return captured();
}

QStringList LogCapture::linesStartingWith(const QString &prefix) const {
    QStringList found;
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}
