/*
 * Gives gloox a TCP transport that never blocks. connect() only starts the QTcpSocket, and the
 * socket's signals move the state from disconnected through connecting to connected. Received
 * bytes reach gloox's data handler from the event loop in bounded pieces. Every error or close
 * goes through handleLost(), which reports at most once; a disconnect() gloox asks for sets the
 * state first, so nothing is reported for it.
 */
#include "push/XmppSocketConnection.h"

#include <QTcpSocket>

XmppSocketConnection::XmppSocketConnection(gloox::ConnectionDataHandler *handler, const QString &host,
                                           quint16 port)
    : gloox::ConnectionBase(handler)
    , m_host(host)
    , m_hostPort(port) {
    // The base class's own server and port fields get the same values.
    m_server = host.toStdString();
    m_port = port;
}

XmppSocketConnection::~XmppSocketConnection() {
    // Cutting the socket's signals before abort() keeps its close from reaching the handler during
    // destruction.
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
    }
}

gloox::ConnectionError XmppSocketConnection::connect() {
    // A connection that is not disconnected is left alone and still reports no error.
    if (m_state != gloox::StateDisconnected)
        return gloox::ConnNoError;
    if (m_socket) {
        // A socket left from an earlier connection is cut from its handlers before it is aborted,
        // so its close is not taken for the new one's.
        m_socket->disconnect();
        m_socket->abort();
    }
    m_socket = std::make_unique<QTcpSocket>();
    QTcpSocket *socket = m_socket.get();
    // The socket is the context of each connection, so the handlers go with it when it is replaced
    // or destroyed.
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] { handleConnected(); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { handleReadyRead(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [this] { handleLost(gloox::ConnStreamClosed); });
    // One close can bring both an error and the disconnected signal; whichever reaches
    // handleLost() first sets the state, and the other returns at once.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError error) {
                         switch (error) {
                         case QAbstractSocket::ConnectionRefusedError:
                             handleLost(gloox::ConnConnectionRefused);
                             break;
                         case QAbstractSocket::HostNotFoundError:
                             handleLost(gloox::ConnDnsError);
                             break;
                         case QAbstractSocket::RemoteHostClosedError:
                             handleLost(gloox::ConnStreamClosed);
                             break;
                         default:
                             handleLost(gloox::ConnIoError);
                             break;
                         }
                     });
    // Connecting is set before connectToHost() so that handleConnected() accepts the connected
    // signal; the byte counters start from zero for each connection.
    m_state = gloox::StateConnecting;
    m_bytesIn = m_bytesOut = 0;
    socket->connectToHost(m_host, m_hostPort);
    return gloox::ConnNoError;
}

// Never waits, since data is pushed from readyRead; it only says whether the connection is closed.
gloox::ConnectionError XmppSocketConnection::recv(int) {
    return m_state == gloox::StateDisconnected ? gloox::ConnNotConnected : gloox::ConnNoError;
}

gloox::ConnectionError XmppSocketConnection::receive() {
    return recv();
}

bool XmppSocketConnection::send(const std::string &data) {
    if (m_state != gloox::StateConnected || !m_socket)
        return false;
    // A write that queues fewer bytes than it was given reports failure and counts nothing.
    const qint64 written = m_socket->write(data.data(), qint64(data.size()));
    if (written != qint64(data.size()))
        return false;
    m_bytesOut += long(written);
    return true;
}

void XmppSocketConnection::disconnect() {
    // Setting the state first makes handleLost() ignore the close this causes. An open socket is
    // closed gracefully after its queued data; one still connecting is aborted.
    const bool wasConnected = m_state == gloox::StateConnected;
    m_state = gloox::StateDisconnected;
    if (!m_socket)
        return;
    m_socket->disconnect();
    if (wasConnected) {
        m_socket->flush();
        m_socket->disconnectFromHost();
    } else {
        m_socket->abort();
    }
}

void XmppSocketConnection::getStatistics(long int &totalIn, long int &totalOut) {
    totalIn = m_bytesIn;
    totalOut = m_bytesOut;
}

gloox::ConnectionBase *XmppSocketConnection::newInstance() const {
    return new XmppSocketConnection(m_handler, m_host, m_hostPort);
}

void XmppSocketConnection::handleConnected() {
    // Ignores a connected signal that arrives after disconnect().
    if (m_state != gloox::StateConnecting)
        return;
    m_state = gloox::StateConnected;
    if (m_handler)
        m_handler->handleConnect(this);
}

void XmppSocketConnection::flush() {
    if (m_socket && m_state == gloox::StateConnected)
        m_socket->flush();
}

void XmppSocketConnection::setReadingPaused(bool paused) {
    if (m_readingPaused == paused)
        return;
    m_readingPaused = paused;
    if (!paused)
        scheduleRead();
}

void XmppSocketConnection::scheduleRead() {
    // The call is queued on the socket, so it runs on a later turn and is dropped if the socket is
    // gone by then.
    if (m_socket && m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            m_socket.get(), [this] { handleReadyRead(); }, Qt::QueuedConnection);
}

void XmppSocketConnection::handleReadyRead() {
    // For example, 150 KiB waiting is handed over as 64, 64 and 22 KiB on three turns, each piece
    // queuing the next; a pause breaks the chain and resuming restarts it.
    if (m_readingPaused || m_state != gloox::StateConnected)
        return;
    const QByteArray data = m_socket->read(ReadPieceBytes);
    if (data.isEmpty())
        return;
    m_bytesIn += long(data.size());
    // The rest gets no readyRead of its own.
    scheduleRead();
    if (m_handler)
        m_handler->handleReceivedData(this, data.toStdString());
}

// Reported once per connection; a close that gloox asked for (disconnect()) is not reported again.
void XmppSocketConnection::handleLost(gloox::ConnectionError error) {
    if (m_state == gloox::StateDisconnected)
        return;
    // What arrived before the close is read first, paused or not: a stream error among it says why.
    if (m_socket && m_socket->bytesAvailable() > 0 && m_handler) {
        const QByteArray data = m_socket->readAll();
        m_bytesIn += long(data.size());
        m_handler->handleReceivedData(this, data.toStdString());
        // Parsing that data can close the connection itself, for instance on a stream error; the
        // close is then not reported a second time.
        if (m_state == gloox::StateDisconnected)
            return;
    }
    m_state = gloox::StateDisconnected;
    if (m_handler)
        m_handler->handleDisconnect(this, error);
}
