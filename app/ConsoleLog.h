#pragma once

#include <QString>

// Sends the process's standard output, error and input to "error.log" in the Documents folder. The file is
// rotated once it passes MaxBytes: it becomes "error.log.1" (replacing the one before) and a new, empty
// "error.log" (0600) takes the lines, so the log never holds more than about twice MaxBytes. The log is never
// written through a link: a link in its place is moved aside.
class ConsoleLog {
public:
    static constexpr qint64 MaxBytes = 2 * 1024 * 1024;

    // Reopens stdout, stderr and stdin on the file in append mode; a missing file is created with mode 0600.
    // The size is checked now and after every message Qt logs. Failures are ignored, as on the phone.
    static void redirectToDocumentFolder();
    static QString logPath();
    static QString previousLogPath();
    // Rotates when the file is past MaxBytes; true when it did.
    static bool rotateIfLarge();

private:
    // A file descriptor, or -1; `movedLink` receives where a link in the log's place went.
    static int openLog(QString *movedLink);
    static void reopen();
};
