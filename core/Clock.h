#pragma once

#include <QDateTime>

#include <functional>

// Wall clock and the scale applied to user-visible durations (HUD, fades, countdowns, launch pause).
// Tests replace the clock and shrink the durations so that nothing waits for seconds.
class Clock {
public:
    static QDateTime now();
    static qint64 secondsSinceEpoch();
    static void setNowFunction(std::function<QDateTime()> now); // empty restores the system clock

    // A duration in milliseconds after the scale; never below 0.
    static int scaled(int milliseconds);
    static double scale();
    static void setScale(double factor);
};
