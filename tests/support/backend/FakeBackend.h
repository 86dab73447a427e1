#pragma once

#include "tests/support/backend/BackendCrypto.h"
#include "tests/support/backend/BackendReply.h"
#include "tests/support/backend/RecordedRequest.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
struct AppConfig;

// A real HTTP/1.1 server on loopback playing the back end: it decrypts the request envelope ("parm",
// "param", "parma"), verifies "signHeader", decodes urlencoded and multipart bodies, records every request
// and answers what the handler of its path returns. Unscripted paths get 404.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    using Reply = BackendReply;
    using Handler = std::function<Reply(const RecordedRequest &request)>;

    explicit FakeBackend(QObject *parent = nullptr); // crypto from AppConfig::current()
    FakeBackend(const AppConfig &config, QObject *parent = nullptr);
    ~FakeBackend() override;

    // Port 0 picks a free port.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QString hostWithPort() const; // "127.0.0.1:40123", what BaseEngine takes as its host
    QString baseUrl() const;      // "http://127.0.0.1:40123"

    // Path as sent, without the query ("/mt/s").
    void setHandler(const QString &path, Handler handler);
    void setReply(const QString &path, const Reply &reply);
    void setFallbackHandler(Handler handler); // paths without a handler of their own
    void clearHandlers();

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString &path) const;
    int requestCount() const { return int(m_requests.size()); }
    RecordedRequest lastRequest() const {
        return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
    }
    void clearRequests() { m_requests.clear(); }

    const BackendCrypto &crypto() const { return m_crypto; }

    // Used by the connections.
    Reply handle(RecordedRequest &request);

signals:
    void requestReceived(const RecordedRequest &request);

private:
    void decode(RecordedRequest &request) const;

    BackendCrypto m_crypto;
    QTcpServer *m_server;
    QHash<QString, Handler> m_handlers;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
};
