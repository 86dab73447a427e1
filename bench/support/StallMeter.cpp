/*
 * Measures the longest gap between turns of the event loop. A 1 ms precise timer calls lap on each
 * tick, and lap keeps the widest distance between two successive clock readings. stopMs adds the
 * gap up to the stop itself.
 */
#include "StallMeter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

StallMeter::StallMeter() {
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(1);
    connect(&m_tick, &QTimer::timeout, this, [this] { lap(); });
}

void StallMeter::start() {
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_tick.start();
}

double StallMeter::stopMs() {
    lap();
    m_tick.stop();
    m_ran = m_last;
    return double(m_longest) / 1e6;
}

double StallMeter::idleMs(double durationMs) {
    start();
    (void)waitUntil([] { return false; }, int(durationMs + 0.5));
    return stopMs();
}

void StallMeter::lap() {
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
}

bool StallMeter::waitUntil(const std::function<bool()> &done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer look; // wakes the waiting loop to look again
    look.start(1);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
