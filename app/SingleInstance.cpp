#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray RaiseRequest = "raise\n";
}

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_dataFolder(QDir(dataFolder).absolutePath())
    , m_lock(std::make_unique<QLockFile>(lockFilePath())) {
    // Only a holder that is gone frees the lock, however long the client has been running.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockFilePath() const {
    return m_dataFolder + QStringLiteral("/venora.lock");
}

// A short name in the runtime folder: a socket path inside a deep data folder could pass the system's limit.
QString SingleInstance::serverName() const {
    const QByteArray folder = QFile::encodeName(QDir(m_dataFolder).canonicalPath());
    return QStringLiteral("venora-") +
           QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(20));
}

bool SingleInstance::tryLock() {
    if (m_locked)
        return true;
    if (!m_lock->tryLock(0))
        return false;
    m_locked = true;
    QFile::setPermissions(lockFilePath(), QFile::ReadOwner | QFile::WriteOwner);

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName()); // left by a holder that is gone: we hold the lock now
    if (!m_server->listen(serverName()))
        qWarning("venora: other clients started on this data folder cannot raise this window");
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith(RaiseRequest.trimmed()))
                    emit raiseRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunningInstanceToRaise(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(RaiseRequest);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}
