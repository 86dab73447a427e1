#pragma once

#include <QString>
#include <QStringList>

// Writes the report of an uncaught exception over "error.log" in the Documents folder.
class CrashReporter {
public:
    // Installs the process's terminate handler.
    static void install();

    // "Exception reason：…\nException name：…\nException stack：(…)" with the stack in the classic list form.
    static QString formatReport(const QString &reason, const QString &name, const QStringList &stack);
    static QString formatList(const QStringList &items);
    // Replaces the file's content atomically; failures are ignored.
    static void writeReport(const QString &path, const QString &report);
    static QString reportPath();

private:
    [[noreturn]] static void handleTerminate();
};
