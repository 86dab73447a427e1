#pragma once

#include <QString>

class BaseEngine;

// Logs a demo account in against the development back end through the client's own request, and stores the
// session the way the login screen does, so scenes render with that account's data.
class DemoSession {
public:
    // Waits for the reply; false when the login did not succeed within the time.
    static bool logIn(BaseEngine *engine, const QString &phone, const QString &password,
                      int timeoutMs = 10000);
};
