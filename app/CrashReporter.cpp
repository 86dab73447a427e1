/*
 * Turns an uncaught exception into a text report that replaces error.log in the Documents folder.
 * install sets the terminate handler; on terminate, the handler reads the current exception's
 * message, its demangled type name and the call stack, and formats them. It then prints the report
 * to standard error, saves it to the file and aborts.
 */
#include "CrashReporter.h"

#include "core/AppPaths.h"

#include <QByteArray>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

namespace {

QString demangle(const char *mangled) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence the free deleter; on a nonzero status the
    // mangled name is returned as it is.
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : mangled);
}

QStringList currentStack() {
    void *frames[128];
    // At most 128 frames are taken, so a deeper stack loses its outermost frames.
    const int depth = backtrace(frames, 128);
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, depth), &std::free);
    QStringList stack;
    for (int i = 0; symbols && i < depth; ++i)
        stack << QString::fromLocal8Bit(symbols.get()[i]);
    return stack;
}

QString currentExceptionReason() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("terminate called without an active exception");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // A thrown value that is not a std::exception carries no message, so the reason is empty.
        return QString();
    }
}

QString currentExceptionName() {
    const std::type_info *type = abi::__cxa_current_exception_type();
    // With no exception in flight the type is null and the name reads std::terminate.
    return type ? demangle(type->name()) : QStringLiteral("std::terminate");
}

} // namespace

void CrashReporter::install() {
    std::set_terminate(&CrashReporter::handleTerminate);
}

QString CrashReporter::formatList(const QStringList &items) {
    if (items.isEmpty())
        return QStringLiteral("(\n)");
    // Items a and b give the lines "(", "    a,", "    b" and ")".
    return QStringLiteral("(\n    ") + items.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)");
}

QString CrashReporter::formatReport(const QString &reason, const QString &name, const QStringList &stack) {
    return QStringLiteral("Exception reason：%1\nException name：%2\nException stack：%3")
        .arg(reason, name, formatList(stack));
}

void CrashReporter::writeReport(const QString &path, const QString &report) {
    // The report replaces the file, never what a link in its place points at (a saved file follows links).
    if (AppPaths::isLink(path))
        AppPaths::moveAside(path, QStringLiteral(".link-crash"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The report takes the log's place, and is as private as the log, also when no log existed yet.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(report.toUtf8());
    file.commit();
}

QString CrashReporter::reportPath() {
    return AppPaths::documents() + QStringLiteral("/error.log");
}

void CrashReporter::handleTerminate() {
    const QString report = formatReport(currentExceptionReason(), currentExceptionName(), currentStack());
    std::fprintf(stderr, "exceptionInfo=%s\n", report.toUtf8().constData());
    std::fflush(stderr);
    writeReport(reportPath(), report);
    std::abort();
}
