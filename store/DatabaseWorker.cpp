/*
 * Sets up a pool of one thread that never expires, and a worker for the whole process whose parent
 * is the application object.
 */
#include "DatabaseWorker.h"

#include <QCoreApplication>
#include <QPointer>

DatabaseWorker::DatabaseWorker(QObject *parent)
    : QObject(parent) {
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    m_thread.setObjectName(QStringLiteral("database"));
}

DatabaseWorker::~DatabaseWorker() {
    m_thread.waitForDone();
}

DatabaseWorker &DatabaseWorker::shared() {
    static QPointer<DatabaseWorker> worker;
    // The QPointer clears itself when the worker is deleted, so a later call makes a new one.
    if (!worker)
        worker = new DatabaseWorker(QCoreApplication::instance());
    return *worker;
}

void DatabaseWorker::waitForDone() {
    m_thread.waitForDone();
}
