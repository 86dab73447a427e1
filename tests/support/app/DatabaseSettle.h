#pragma once

#include "store/DatabaseWorker.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <memory>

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

// Holds the database thread: the calls made meanwhile wait until letRun (or until the object goes). Nothing
// that waits for the thread (settleDatabase, AppHarness::settle) may run while it is held. The gate outlives
// the object: the thread may reach it only after the object has gone.
class HeldDatabaseThread {
public:
    HeldDatabaseThread() {
        DatabaseWorker::shared().run([gate = m_gate](DatabaseUtil &) { gate->acquire(); });
    }
    ~HeldDatabaseThread() { letRun(); }
    HeldDatabaseThread(const HeldDatabaseThread &) = delete;
    HeldDatabaseThread &operator=(const HeldDatabaseThread &) = delete;

    void letRun() {
        if (m_released)
            return;
        m_released = true;
        m_gate->release();
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};
