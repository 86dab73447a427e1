#pragma once

#include <QDateTime>
#include <QPoint>
#include <QString>

#include <functional>

class QKeyEvent;
class QWidget;

// The one progress HUD of the process, drawn above everything in the newest window.
// Every operation is applied on the main queue, asynchronously, in call order; any show and any new timed
// hiding cancel a timed hiding still pending. Durations go through Clock::scaled.
class ProgressHUD {
public:
    enum class Mark { None, Spinner, Error, Success };

    static void show(const QString &status);            // busy; swallows every touch and key (clear mask)
    static void showNonBlocking(const QString &status); // busy; touches pass
    static void showError(const QString &status, double seconds);
    static void showSuccess(const QString &status, double seconds);
    static void dismiss(); // harmless when nothing shows
    // Dismisses the HUD only when it blocks touches (a load the user leaves).
    static void dismissIfBlocking();
    // Only while a HUD shows: the mark and status change, its touch mode stays, it hides after the delay.
    static void dismissWithError(const QString &status, double seconds);
    static void dismissWithSuccess(const QString &status, double seconds);

    // What shows now (after the queued operations ran).
    static bool isShowing();
    static QString status();
    static Mark mark();
    static bool blocksTouches();
    static QDateTime hidesAt(); // Clock::now() of the operation plus its unscaled delay; null when none pends

    // Where a touch-blocking HUD still lets a touch through: the widget at a point of its window that takes
    // it (the bar's back button, which leaves the load), or null.
    using TouchPassage = std::function<QWidget *(QWidget *window, const QPoint &windowPosition)>;
    static void setTouchPassage(TouchPassage passage);
    // The keys a touch-blocking HUD still lets through, to its window itself rather than to the widget that
    // has the focus (the window's back keys, which leave the load). Every other key pressed in that window,
    // typed text included, reaches nothing while the HUD blocks.
    using KeyPassage = std::function<bool(const QKeyEvent *event)>;
    static void setKeyPassage(KeyPassage passage);

    // Applies the queued operations now (tests).
    static void flush();
    // Back to hidden, nothing pending (tests).
    static void reset();
};
