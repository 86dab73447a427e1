#pragma once

#include "store/DatabaseWorker.h"

#include <QCoreApplication>

// Waits until the database thread has run every call made so far and the UI thread has taken their results,
// a few rounds deep (a result that arrives can make another call: the rest of a list, the reload after an
// upload).
inline void settleDatabase(int rounds = 4) {
    for (int round = 0; round < rounds; ++round) {
        DatabaseWorker::shared().waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
