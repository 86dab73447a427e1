#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// An HTTP server on loopback that misbehaves on purpose: once a request (head and body) has arrived, the
// script writes whatever bytes it likes on the socket and may close it, reset it or keep feeding it.
class HostileHttpServer : public QObject {
    Q_OBJECT
public:
    // Runs once per request with the connection's socket and the request as received.
    using Script = std::function<void(QTcpSocket *socket, const QByteArray &request)>;

    explicit HostileHttpServer(Script script, QObject *parent = nullptr);
    ~HostileHttpServer() override;

    // How fast the server takes in what the client sends: at once (the default, negative), this many bytes
    // a second (a peer on a slow link), or 0: not at all (a stalled peer). Set before listen().
    void setReadRate(qint64 bytesPerSecond) { m_readRate = bytesPerSecond; }
    // The script runs as soon as a request's head has arrived, and nothing of its body is read: a server
    // that answers (or refuses) an upload at once. Set before listen().
    void answerBeforeTheBody() { m_answerBeforeTheBody = true; }

    bool listen();
    QString hostWithPort() const;
    int requestCount() const { return m_requests; }
    // Bytes of requests read so far, heads and bodies.
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Connections the client has closed (or that the script closed).
    int closedConnections() const { return m_closed; }

    // Scripts for the usual faults.
    // The head and the given start of a body announced as `announced` bytes long, then a close
    // (FIN) or a reset (RST).
    static Script truncated(const QByteArray &body, int announced, bool reset);
    // A 200 reply with a chunked body that never ends (a chunk every few milliseconds).
    static Script endlessChunks();
    // The same, its chunks written as fast as the connection takes them.
    static Script chunkFlood();
    // A complete reply with the given head lines (each ending in "\r\n") and body.
    static Script complete(const QByteArray &headLines, const QByteArray &body);
    // The same body in chunks of 16 KiB, ended by the last chunk, without a Content-Length.
    static Script chunked(const QByteArray &headLines, const QByteArray &body);
    // The same body without a Content-Length, ended by closing the connection.
    static Script closeDelimited(const QByteArray &headLines, const QByteArray &body);
    // A head announcing a body of `announced` bytes, the given start of it, then silence on an open
    // connection: only a client that believes the announcement gives up before its time-out.
    static Script announced(qint64 announced, const QByteArray &start, const QByteArray &contentType);
    // A 200 whose chunked body comes one byte every intervalMs, never ending: no silence is ever long.
    static Script dripping(int intervalMs);
    // A 200 of Content-Encoding gzip whose chunked body never ends: each chunk is one flushed mebibyte of
    // zeros, a few hundred bytes on the wire.
    static Script endlessGzip();
    // A status line and then header lines that never end.
    static Script headerFlood();

    // The gzip form of data, as "Content-Encoding: gzip" carries it.
    static QByteArray gzip(const QByteArray &data);

private:
    void accept();
    void take(QTcpSocket *socket, QByteArray *buffer, const QByteArray &bytes);
    bool answerOnHead(QTcpSocket *socket, QByteArray *buffer, const QByteArray &bytes);
    qint64 bytesPerTick() const;

    static constexpr int ReadTickMs = 10;

    Script m_script;
    QTcpServer *m_server;
    int m_requests = 0;
    int m_closed = 0;
    qint64 m_readRate = -1;
    bool m_answerBeforeTheBody = false;
    qint64 m_bytesReceived = 0;
};
