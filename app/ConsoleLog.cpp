#include "ConsoleLog.h"

#include "core/AppPaths.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QString ConsoleLog::logPath() {
    return AppPaths::documents() + QStringLiteral("/error.log");
}

void ConsoleLog::redirectToDocumentFolder() {
    const QByteArray path = logPath().toLocal8Bit();
    // Create it private first: freopen alone would make it world-readable under the usual umask.
    const int fd = ::open(path.constData(), O_CREAT | O_APPEND | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    std::freopen(path.constData(), "a+", stdout);
    std::freopen(path.constData(), "a+", stderr);
    std::freopen(path.constData(), "a+", stdin);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}
