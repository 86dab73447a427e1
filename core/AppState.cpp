/*
 * Keeps one process-wide AppState; reset replaces it with a fresh one and resets the unread count.
 */
#include "AppState.h"

#include "UnreadCount.h"

AppState &AppState::instance() {
    static AppState state;
    return state;
}

void AppState::reset() {
    instance() = AppState();
    UnreadCount::instance().reset();
}
