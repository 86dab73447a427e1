/*
 * Serves scripted HTTP replies on a TCP port, handing each accepted socket to a BackendConnection,
 * which passes parsed requests to handle. handle decodes the body and the encrypted signing
 * header, records the request and emits requestReceived. It then asks the handler for the exact
 * path, else the fallback, else answers 404. Handlers and recorded requests stay in this object
 * until they are cleared.
 */
#include "FakeBackend.h"

#include "tests/support/backend/BackendConnection.h"
#include "tests/support/backend/RequestDecoder.h"

#include "core/AppConfig.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Tried in this order: the first one present in the form is decrypted as the envelope, and the
// others are ignored.
const char *const EnvelopeFields[] = {"parm", "param", "parma"};
}

FakeBackend::FakeBackend(QObject *parent)
    : FakeBackend(AppConfig::current(), parent) {}

FakeBackend::FakeBackend(const AppConfig &config, QObject *parent)
    : QObject(parent)
    , m_crypto(BackendCrypto::fromConfig(config))
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several queued connections, so all of them are drained.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            new BackendConnection(socket, this);
    });
}

FakeBackend::~FakeBackend() = default;

bool FakeBackend::listen(const QHostAddress &address, quint16 port) {
    return m_server->listen(address, port);
}

quint16 FakeBackend::port() const {
    return m_server->serverPort();
}

QString FakeBackend::hostWithPort() const {
    return m_server->serverAddress().toString() + QLatin1Char(':') + QString::number(port());
}

QString FakeBackend::baseUrl() const {
    return QStringLiteral("http://") + hostWithPort();
}

void FakeBackend::setHandler(const QString &path, Handler handler) {
    // A second handler for the same path replaces the first.
    m_handlers.insert(path, std::move(handler));
}

void FakeBackend::setReply(const QString &path, const Reply &reply) {
    // The reply is captured by value, so every request to the path gets the same reply.
    setHandler(path, [reply](const RecordedRequest &) { return reply; });
}

void FakeBackend::setFallbackHandler(Handler handler) {
    m_fallback = std::move(handler);
}

void FakeBackend::clearHandlers() {
    m_handlers.clear();
    m_fallback = nullptr;
}

QList<RecordedRequest> FakeBackend::requests(const QString &path) const {
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests)
        if (request.path == path)
            matching.append(request);
    return matching;
}

FakeBackend::Reply FakeBackend::handle(RecordedRequest &request) {
    decode(request);
    // Decoding comes before recording, so recorded and emitted requests already carry form, fields
    // and sign results.
    m_requests.append(request);
    emit requestReceived(request);
    if (const auto it = m_handlers.constFind(request.path); it != m_handlers.constEnd())
        return it.value()(request);
    if (m_fallback)
        return m_fallback(request);
    return Reply::raw(404, "not scripted");
}

void FakeBackend::decode(RecordedRequest &request) const {
    const QByteArray contentType = request.header("content-type");
    if (contentType.toLower().startsWith("multipart/form-data")) {
        request.parts = RequestDecoder::parseMultipart(request.body, contentType);
    } else {
        request.form = RequestDecoder::parseForm(request.body);
        for (const char *name : EnvelopeFields) {
            const QString field = QString::fromLatin1(name);
            if (!request.form.contains(field))
                continue;
            request.envelopeField = field;
            request.fields = m_crypto.decryptObject(request.form.value(field), &request.envelopeDecrypted);
            break;
        }
    }

    // Without a signing header, the sign fields keep the values RecordedRequest gives them.
    if (!request.headers.contains("signheader"))
        return;
    bool decrypted = false;
    request.signHeader =
        m_crypto.decryptObject(QString::fromLatin1(request.header("signHeader")), &decrypted);
    // A header that does not decrypt to an object counts as Invalid without calling verify, which
    // leaves signVariant untouched.
    request.signCheck = decrypted ? m_crypto.verify(request.signHeader, &request.signVariant)
                                  : RecordedRequest::SignCheck::Invalid;
}
