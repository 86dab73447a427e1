#pragma once

#include <QString>

// Process-wide values shared by many screens. Plain fields: every reader and writer runs on the main thread.
struct AppState {
    int appVersionCode = 0;
    bool releaseFlag = false;
    QString imageBaseUrl;
    QString webBaseUrl;
    bool networkReachable = false;
    double currentLatitude = 0;
    double currentLongitude = 0;
    // The unread-message count is the account's: UnreadCount.

    static AppState &instance();
    // Back to the values a fresh process starts with, the unread count's too (tests).
    static void reset();
};
