#include "Clock.h"

#include <cmath>

namespace {
std::function<QDateTime()> &nowFunction() {
    static std::function<QDateTime()> function;
    return function;
}
double &durationScale() {
    static double factor = 1.0;
    return factor;
}
} // namespace

QDateTime Clock::now() {
    return nowFunction() ? nowFunction()() : QDateTime::currentDateTime();
}

qint64 Clock::secondsSinceEpoch() {
    return now().toSecsSinceEpoch();
}

void Clock::setNowFunction(std::function<QDateTime()> now) {
    nowFunction() = std::move(now);
}

int Clock::scaled(int milliseconds) {
    return std::max(0, int(std::lround(milliseconds * durationScale())));
}

double Clock::scale() {
    return durationScale();
}

void Clock::setScale(double factor) {
    durationScale() = factor;
}
