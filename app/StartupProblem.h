#pragma once

#include <QString>

class QMessageBox;

// A problem the client cannot start with (a configuration that cannot be read): its one line goes to
// standard error, and, where windows can be seen, a message box tells it too, for a user who started the
// client from a desktop menu and sees no terminal. Closing the box ends the event loop with ExitStatus.
class StartupProblem {
public:
    static constexpr int ExitStatus = 1;

    // Writes "venora: " + line to standard error and shows the box where windows can be seen; the box, or
    // null where none can be (the offscreen and minimal platforms).
    static QMessageBox *tell(const QString &line);
    // The box itself, not yet shown; it deletes itself once closed.
    static QMessageBox *messageBox(const QString &line);
    static bool windowsCanBeSeen();
};
