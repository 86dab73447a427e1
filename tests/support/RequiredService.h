#pragma once

#include <QtTest>

// A test that needs a service from outside the program (prosody, a Secret Service keyring, a session bus).
// Run the project's way (scripts/test, CI) the service is there, and a missing one fails the test: it is
// never skipped. Under a plain ctest the test is skipped with a message that says how to run it fully.
inline bool fullSuiteRuns() {
    return qEnvironmentVariableIsSet("CI") || qEnvironmentVariableIsSet("VENORA_FULL_SUITE");
}

#define VENORA_REQUIRE_SERVICE(available, what)                                                              \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (fullSuiteRuns())                                                                             \
                QFAIL(qPrintable(QStringLiteral("%1 is missing, though the full suite runs").arg(what)));    \
            QSKIP(qPrintable(QStringLiteral("%1 is missing: run scripts/test (it provides it) to run this "  \
                                            "test fully")                                                    \
                                 .arg(what)));                                                               \
        }                                                                                                    \
    } while (false)
