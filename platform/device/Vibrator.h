#pragma once

// The device's vibration. A desktop has no vibration motor, so a vibration is only recorded; tests read the
// count to see that one was asked for. Main thread only.
class Vibrator {
public:
    static void vibrate();
    static int vibrationCount();
    static void resetCount();
};
