#pragma once

class NavigationController;

// Ending the session, the same from every screen that offers it: "isLogin" becomes false, the push stream
// says "unavailable" (while it is open) and closes as a user disconnect, no reconnect attempt is left
// pending, pushes of the account still on their way are stored but never announced (their notifications
// dropped), its unread count goes (0 until the next login counts its own), the account's cached balances go,
// and the stack returns to its root, the login screen. No other key is cleared; it works offline.
class SessionLogout {
public:
    static void logOut(NavigationController *navigation, bool animated = true);
};
