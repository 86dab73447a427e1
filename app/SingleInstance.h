#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One client per data folder: two clients writing the same defaults and database lose each other's data.
// The first takes a lock file in the data folder and listens for the others; a later one finds the lock
// held, asks the first to raise its window and leaves without touching anything.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the folder. A lock left by a process that is gone is taken over.
    bool tryLock();
    bool isLocked() const { return m_locked; }
    // From a process that did not get the lock: asks the holder to show its window. False when the holder
    // cannot be reached.
    bool askRunningInstanceToRaise(int timeoutMs = 1000) const;

    QString lockFilePath() const;

signals:
    // Another client was started on the same data folder.
    void raiseRequested();

private:
    QString serverName() const;

    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_locked = false;
};
