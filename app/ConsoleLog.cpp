#include "ConsoleLog.h"

#include "core/AppPaths.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex &rotationLock() {
    static std::mutex lock;
    return lock;
}

QtMessageHandler previousHandler = nullptr;
bool handlerInstalled = false;

// Qt's own output first, then the size check: a flood of lines rotates the file as it grows.
void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    ConsoleLog::rotateIfLarge();
}

} // namespace

QString ConsoleLog::logPath() {
    return AppPaths::documents() + QStringLiteral("/error.log");
}

QString ConsoleLog::previousLogPath() {
    return logPath() + QStringLiteral(".1");
}

void ConsoleLog::reopen() {
    const QByteArray path = QFile::encodeName(logPath());
    // Create it private first: freopen alone would make it world-readable under the usual umask.
    const int fd = ::open(path.constData(), O_CREAT | O_APPEND | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    std::freopen(path.constData(), "a+", stdout);
    std::freopen(path.constData(), "a+", stderr);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

bool ConsoleLog::rotateIfLarge() {
    std::lock_guard<std::mutex> guard(rotationLock());
    if (QFileInfo(logPath()).size() <= MaxBytes)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    QFile::remove(previousLogPath());
    if (!QFile::rename(logPath(), previousLogPath()))
        return false;
    reopen();
    return true;
}

void ConsoleLog::redirectToDocumentFolder() {
    rotateIfLarge();
    reopen();
    std::freopen(QFile::encodeName(logPath()).constData(), "a+", stdin);
    if (!handlerInstalled) {
        handlerInstalled = true;
        previousHandler = qInstallMessageHandler(&handleMessage);
    }
}
