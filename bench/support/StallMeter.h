#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// The longest time the UI thread's event loop was kept from turning while the meter ran: a 1 ms timer
// ticks whenever the loop is free, and the widest gap between two ticks (or the last tick and stop) is
// the stall a user would feel.
class StallMeter : public QObject {
public:
    StallMeter();

    void start();
    // The longest stall since start(), in milliseconds.
    double stopMs();
    // How long the meter ran, from start() to stopMs(), in milliseconds.
    double lastRunMs() const { return double(m_ran) / 1e6; }

    // The longest stall of the event loop doing nothing for durationMs: what the machine alone costs the UI
    // thread at that moment (a busy machine wakes it late), measured beside the stalls of the work.
    double idleMs(double durationMs);

    // Turns the event loop until done() holds or timeoutMs has passed; sleeps between events instead of
    // spinning, so the wait itself adds no load to what is measured.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs);

private:
    void lap();

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0; // nanoseconds
    qint64 m_ran = 0;     // nanoseconds
};
