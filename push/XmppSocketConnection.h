#pragma once

#include <QString>

#include <gloox/connectionbase.h>

#include <memory>

class QTcpSocket;

// gloox's transport on a QTcpSocket: connect() only starts the connection, received bytes are handed to
// gloox from readyRead, at most ReadPieceBytes per turn of the event loop, and recv()/receive() never block
// (there is no loop to run). gloox owns it.
class XmppSocketConnection : public gloox::ConnectionBase {
public:
    XmppSocketConnection(gloox::ConnectionDataHandler *handler, const QString &host, quint16 port);
    ~XmppSocketConnection() override;

    gloox::ConnectionError connect() override;
    gloox::ConnectionError recv(int timeout = -1) override;
    bool send(const std::string &data) override;
    gloox::ConnectionError receive() override;
    // Closes after writing what is queued; gloox has already told its listeners.
    void disconnect() override;
    void getStatistics(long int &totalIn, long int &totalOut) override;
    gloox::ConnectionBase *newInstance() const override;

    // Writes what is buffered for sending without waiting for the event loop.
    void flush();

    // While paused, what arrives waits in the socket; resuming hands it over from the event loop.
    void setReadingPaused(bool paused);

    // A backlog (after a pause, or a burst faster than parsing) is parsed in pieces, so one turn of the
    // event loop stays short.
    static constexpr qint64 ReadPieceBytes = 64 * 1024;

private:
    void handleConnected();
    void handleReadyRead();
    void scheduleRead();
    void handleLost(gloox::ConnectionError error);

    QString m_host;
    quint16 m_hostPort;
    std::unique_ptr<QTcpSocket> m_socket;
    long int m_bytesIn = 0;
    long int m_bytesOut = 0;
    bool m_readingPaused = false;
};
