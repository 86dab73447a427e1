#include "ConsoleLog.h"

#include "core/AppPaths.h"
#include "core/Clock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

// The log opened for reading and appending ("a+"), created private when missing and never through a link:
// a link in its place is moved aside and a file of its own made there.
int ConsoleLog::openLog(QString *movedLink) {
    const QByteArray path = QFile::encodeName(logPath());
    const int flags = O_CREAT | O_APPEND | O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.constData(), flags, 0600);
    if (fd < 0 && errno == ELOOP) {
        const QString movedTo = AppPaths::moveAside(
            logPath(), QStringLiteral(".link-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        if (!movedTo.isEmpty())
            fd = ::open(path.constData(), flags, 0600);
        if (movedLink)
            *movedLink = movedTo;
    }
    return fd;
}

void ConsoleLog::reopen() {
    std::fflush(stdout);
    std::fflush(stderr);
    QString movedLink;
    const int fd = openLog(&movedLink);
    if (fd < 0)
        return;
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!movedLink.isEmpty())
        std::fprintf(stderr, "error.log was a link; it is kept as %s, and what it points at is left alone\n",
                     QFile::encodeName(movedLink).constData());
}

bool ConsoleLog::rotateIfLarge() {
    std::lock_guard<std::mutex> guard(rotationLock());
    if (QFileInfo(logPath()).size() <= MaxBytes)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    // Names, not what they may point at: the earlier log goes and the current one takes its name.
    const QByteArray previous = QFile::encodeName(previousLogPath());
    ::unlink(previous.constData());
    if (::rename(QFile::encodeName(logPath()).constData(), previous.constData()) != 0)
        return false;
    reopen();
    return true;
}

void ConsoleLog::redirectToDocumentFolder() {
    rotateIfLarge();
    reopen();
    const int input = openLog(nullptr);
    if (input >= 0) {
        ::dup2(input, STDIN_FILENO);
        ::close(input);
        std::clearerr(stdin);
    }
    if (!handlerInstalled) {
        handlerInstalled = true;
        previousHandler = qInstallMessageHandler(&handleMessage);
    }
}
