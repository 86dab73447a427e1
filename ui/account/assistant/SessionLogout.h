#pragma once

class ViewController;

// Ends the session and returns to the login screen, as the settings' logout does: the session is marked
// logged out, the push stream (signed in as this account) is closed, and the stack pops to its root.
class SessionLogout {
public:
    static void returnToLogin(ViewController *screen);
};
