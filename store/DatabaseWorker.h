#pragma once

#include "store/DatabaseUtil.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// The one thread on which the screens reach the database file. Each call runs on that thread, in the order
// the calls were made, and returns a future; its result is handed to a context object on the UI thread
// (then()), and is dropped when the context has gone. A call waits there for a lock another program holds,
// never on the UI thread.
class DatabaseWorker : public QObject {
    Q_OBJECT
public:
    explicit DatabaseWorker(QObject *parent = nullptr);
    ~DatabaseWorker() override; // finishes the calls already made

    // The worker of the process (made on first use; it goes with the application object).
    static DatabaseWorker &shared();

    // Runs work(DatabaseUtil &) on the worker's thread after every call made before it.
    template <typename Work> auto run(Work work) -> QFuture<std::invoke_result_t<Work, DatabaseUtil &>> {
        return QtConcurrent::run(&m_thread,
                                 [this, work = std::move(work)]() mutable { return work(m_database); });
    }

    // Hands the future's result to done on context's thread when it is ready, unless context has gone by
    // then. done takes the result, or nothing for a QFuture<void>.
    template <typename T, typename Done>
    static void then(const QFuture<T> &future, QObject *context, Done done) {
        auto *watcher = new QFutureWatcher<T>(context);
        QObject::connect(watcher, &QFutureWatcher<T>::finished, context,
                         [watcher, done = std::move(done)]() mutable {
                             watcher->deleteLater();
                             if constexpr (std::is_void_v<T>)
                                 done();
                             else
                                 done(watcher->result());
                         });
        watcher->setFuture(future);
    }

    // Blocks until every call made so far has run (the end of the process, tests).
    void waitForDone();

private:
    QThreadPool m_thread; // one thread, kept for the life of the worker
    DatabaseUtil m_database;
};
