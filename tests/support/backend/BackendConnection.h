#pragma once

#include "tests/support/backend/BackendReply.h"

#include <QByteArray>
#include <QObject>

class FakeBackend;
class QTcpSocket;

// One client connection of the fake back end: reads HTTP/1.1 requests one after the other and writes the
// scripted replies, keeping the connection open between them.
class BackendConnection : public QObject {
    Q_OBJECT
public:
    BackendConnection(QTcpSocket *socket, FakeBackend *backend);

private:
    void readRequests();
    void send(const BackendReply &reply);
    void trickle(const QByteArray &rest, int intervalMs);
    void replySent();

    QTcpSocket *m_socket;
    FakeBackend *m_backend;
    QByteArray m_buffer;
    bool m_waiting = false; // a request is waiting for its reply (or never gets one)
};
