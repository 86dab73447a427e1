#pragma once

#include <QString>

// Sends the process's standard output, error and input to "error.log" in the Documents folder.
class ConsoleLog {
public:
    // Reopens stdout, stderr and stdin on the file in append mode; a missing file is created with mode 0600.
    // Failures are ignored, as on the phone.
    static void redirectToDocumentFolder();
    static QString logPath();
};
