/*
 * Vibrations are only counted, in one process-wide static that resetCount sets back to zero.
 */
#include "platform/device/Vibrator.h"

namespace {
int &count() {
    static int vibrations = 0;
    return vibrations;
}
} // namespace

void Vibrator::vibrate() {
    ++count();
}

int Vibrator::vibrationCount() {
    return count();
}

void Vibrator::resetCount() {
    count() = 0;
}
