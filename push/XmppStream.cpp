/*
 * Runs the push connection through one GlooxClient at a time and turns what it reports into state
 * and Qt signals. connectToServer() builds the client with its TLS session and socket connection;
 * the nested Observer forwards the client's callbacks. The state goes from connecting through
 * connected and authenticating to authenticated, and handleClosed() returns it to disconnected. A
 * silence timer bounds opening and signing in, and a keep-alive timer pings a signed-in stream
 * that has gone quiet. A message slot may defer its acknowledgement, then release it or hand it
 * back.
 */
#include "push/XmppStream.h"

#include "core/AppConfig.h"
#include "core/LegacyNumber.h"
#include "push/GlooxClient.h"
#include "push/GnutlsSession.h"
#include "push/XmppSocketConnection.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QTimer>

#include <gloox/jid.h>
#include <gloox/tag.h>

Q_LOGGING_CATEGORY(lcXmpp, "venora.xmpp")

namespace {

// The parts of a JID are limited to 1023 bytes each after preparation.
constexpr int MaxJidPartBytes = 1023;

// Reads gloox's std::string as UTF-8.
QString text(const std::string &value) {
    return QString::fromStdString(value);
}

// nameprep lets ASCII through unchecked; a domain keeps to letters, digits, '-' and '.' there (or is an
// IP literal), as host names do.
bool asciiFitsDomain(const QString &domain) {
    // Characters above ASCII are left to nameprep. '[', ']' and ':' admit IP literals, so "host-1"
    // passes while "host_1" fails at the '_'.
    for (const QChar c : domain) {
        if (c.unicode() >= 0x80)
            continue;
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'[' || c == u']' ||
                             c == u':';
        if (!allowed)
            return false;
    }
    return true;
}

QString childText(const gloox::Tag &tag, const char *name) {
    // Takes the first child of that name and returns empty both when it is missing and when it has
    // no text.
    const gloox::Tag *child = tag.findChild(name);
    return child ? text(child->cdata()) : QString();
}

QString reasonFor(gloox::ConnectionError error) {
    // Both authentication errors give the same reason, and any error not listed is "io-error".
    switch (error) {
    case gloox::ConnUserDisconnected:
        return QStringLiteral("user-disconnect");
    case gloox::ConnStreamError:
        return QStringLiteral("stream-error");
    case gloox::ConnStreamClosed:
        return QStringLiteral("connection-closed");
    case gloox::ConnConnectionRefused:
        return QStringLiteral("connection-refused");
    case gloox::ConnDnsError:
        return QStringLiteral("host-not-found");
    case gloox::ConnTlsFailed:
        return QStringLiteral("tls-failed");
    case gloox::ConnTlsNotAvailable:
        return QStringLiteral("tls-not-available");
    case gloox::ConnAuthenticationFailed:
    case gloox::ConnNoSupportedAuth:
        return QStringLiteral("authentication-failed");
    case gloox::ConnParseError:
        return QStringLiteral("parse-error");
    case gloox::ConnStreamVersionError:
        return QStringLiteral("stream-version-error");
    default:
        return QStringLiteral("io-error");
    }
}

} // namespace

// Passes each client callback to the stream; closed() is where the client's report becomes a cause
// and a reason.
class XmppStream::Observer : public GlooxClient::Observer {
public:
    explicit Observer(XmppStream *stream)
        : m_stream(stream) {}
    void streamOpened() override { m_stream->handleStreamOpened(); }
    void sessionEstablished() override { m_stream->handleSessionEstablished(); }
    void stanzaReceived(const gloox::Tag &stanza) override { m_stream->handleStanza(stanza); }
    void serverHeard() override { m_stream->handleServerHeard(); }
    void holdReading(bool hold) override { m_stream->holdReading(hold); }
    void streamManagementEnabled() override {
        qCInfo(lcXmpp) << "stream management on: what is not acknowledged stays with the server";
    }
    void closed(gloox::ConnectionError error, const QString &authFailure, const QStringList &streamErrors,
                const QString &refusedInput) override {
        // Checks run in order, and the first that applies wins: refused input, authentication
        // failure, stream error, user disconnect. Refused input keeps the cause ConnectionLost, so
        // the stream counts as lost by accident. A stream error with the condition "conflict"
        // gives cause StreamError and reason "stream-error:conflict".
        DisconnectCause cause = DisconnectCause::ConnectionLost;
        QString reason = reasonFor(error);
        if (!refusedInput.isEmpty()) {
            qCWarning(lcXmpp) << "closing: the server sent a stanza the stream does not take:"
                              << refusedInput;
            reason = refusedInput;
        } else if (!authFailure.isEmpty()) {
            cause = DisconnectCause::AuthenticationFailure;
            reason = QStringLiteral("authentication-failed");
        } else if (error == gloox::ConnStreamError) {
            cause = DisconnectCause::StreamError;
            if (!streamErrors.isEmpty())
                reason = QStringLiteral("stream-error:") + streamErrors.join(QLatin1Char(','));
        } else if (error == gloox::ConnUserDisconnected) {
            cause = DisconnectCause::UserRequest;
        }
        m_stream->handleClosed(cause, authFailure, streamErrors, reason);
    }

private:
    XmppStream *m_stream;
};

XmppStream::XmppStream(QObject *parent)
    : QObject(parent)
    , m_observer(std::make_unique<Observer>(this))
    , m_silenceTimer(new QTimer(this))
    , m_keepAliveTimer(new QTimer(this)) {
    // Both timers are single-shot and are restarted by hand at each step.
    m_silenceTimer->setSingleShot(true);
    connect(m_silenceTimer, &QTimer::timeout, this, &XmppStream::handleSilence);
    m_keepAliveTimer->setSingleShot(true);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &XmppStream::handleKeepAlive);
    // Registered so the three structs can travel through queued signal connections.
    qRegisterMetaType<XmppMessage>();
    qRegisterMetaType<XmppPresence>();
    qRegisterMetaType<XmppIq>();
}

XmppStream::~XmppStream() {
    if (!m_client)
        return;
    // What was handled goes to the server before the socket closes with the process.
    if (isAuthenticated()) {
        // Once the stream is signed in, acknowledgements are sent and flushed before the client is
        // detached, so its teardown no longer calls into this stream.
        m_client->acknowledgeBeforeClose();
        socketConnection()->flush();
    }
    m_client->detach();
}

void XmppStream::setHostName(const QString &hostName) {
    m_hostName = hostName;
}

void XmppStream::setHostPort(quint16 port) {
    m_hostPort = port;
}

bool XmppStream::setMyJID(const QString &user, const QString &domain, const QString &resource) {
    // Cleared first, so a failed call leaves no earlier JID usable.
    m_jidValid = false;
    gloox::JID jid;
    // Each gloox setter prepares its part and returns false when that fails; the check then
    // rejects an empty part before a failed or oversized one.
    const auto check = [this](const QString &part, const QString &what, bool prepared) {
        if (part.isEmpty()) {
            m_errorString = QStringLiteral("invalid JID: the %1 is empty").arg(what);
            return false;
        }
        if (!prepared || part.toUtf8().size() > MaxJidPartBytes) {
            m_errorString = QStringLiteral("invalid JID: the %1 \"%2\" is not allowed").arg(what, part);
            return false;
        }
        return true;
    };
    if (!check(user, QStringLiteral("user"), jid.setUsername(user.toStdString())))
        return false;
    if (!check(domain, QStringLiteral("domain"),
               asciiFitsDomain(domain) && jid.setServer(domain.toStdString())))
        return false;
    if (!check(resource, QStringLiteral("resource"), jid.setResource(resource.toStdString())))
        return false;
    // The stored parts are the prepared forms, not the text as given.
    m_user = text(jid.username());
    m_domain = text(jid.server());
    m_resource = text(jid.resource());
    m_jidValid = true;
    m_errorString.clear();
    return true;
}

QString XmppStream::myJID() const {
    // Once signed in, this is the full JID as the client holds it. Before that it is built from
    // the stored parts, or empty when none are valid.
    if (m_client && m_state == State::Authenticated)
        return text(m_client->jid().full());
    if (!m_jidValid)
        return QString();
    return m_user + QLatin1Char('@') + m_domain + QLatin1Char('/') + m_resource;
}

bool XmppStream::connectToServer() {
    // A stream that is not disconnected counts as success, and no second connection is made.
    if (m_state != State::Disconnected)
        return true;
    if (!m_jidValid) {
        if (m_errorString.isEmpty())
            m_errorString = QStringLiteral("no JID set");
        return false;
    }
    if (m_hostName.isEmpty()) {
        m_errorString = QStringLiteral("no host set");
        return false;
    }
    // An earlier client may still be in the middle of reporting its close, so it is retired rather
    // than deleted here.
    retireClient();

    gloox::JID jid;
    jid.setUsername(m_user.toStdString());
    jid.setServer(m_domain.toStdString());
    jid.setResource(m_resource.toStdString());
    // Read from the configuration at each connect.
    const bool tls = AppConfig::current().xmppTls;
    // The shared password never travels in the clear: PLAIN only inside TLS, and with TLS asked for, a
    // server that offers none gets no authentication at all.
    auto client = std::make_unique<GlooxClient>(jid, m_observer.get(), tls);
    if (tls) {
        auto session = std::make_unique<GnutlsSession>(client.get(), m_domain.toStdString());
        gloox::StringList caFiles;
        for (const QString &file : std::as_const(m_caFiles))
            caFiles.push_back(file.toStdString());
        session->setCACerts(caFiles);
        // On failure the new client is destroyed with this scope; the state stays Disconnected and
        // the old client is already retired.
        if (!session->init()) {
            m_errorString = QStringLiteral("TLS is not available");
            return false;
        }
        // The session and the socket connection are handed to the client, which holds them from
        // then on.
        client->setEncryptionImpl(session.release());
        client->setTls(gloox::TLSRequired);
    } else {
        client->setTls(gloox::TLSDisabled);
        qCWarning(lcXmpp) << "the push stream is not encrypted ([xmpp] tls=false): meant only for a "
                             "development server on this machine";
    }
    client->setConnectionImpl(new XmppSocketConnection(client.get(), m_hostName, m_hostPort));

    m_client = std::move(client);
    m_state = State::Connecting;
    // These are reset for each connection: the cause, stored stream errors and a pending sign-in.
    // A password given before this call must be given again, which resumeAuthentication() does.
    m_disconnectCause = DisconnectCause::None;
    m_streamErrorConditions.clear();
    m_authenticationPending = false;
    m_errorString.clear();
    // The connect only starts; the stream opening arrives later through the Observer.
    if (!m_client->connect(false)) {
        m_errorString = QStringLiteral("the connection could not start");
        m_state = State::Disconnected;
        retireClient();
        return false;
    }
    qCInfo(lcXmpp) << "connecting to" << m_hostName << m_hostPort;
    // Bounds the time until the stream opens.
    m_silenceTimer->start(connectTimeoutMs());
    return true;
}

bool XmppStream::authenticateWithPassword(const QString &password) {
    if (password.isEmpty()) {
        m_errorString = QStringLiteral("empty password");
        return false;
    }
    // While connecting, the password waits until handleStreamOpened() starts the sign-in. Once
    // signed in or signing in, the call succeeds and the stored password stays as it was.
    switch (m_state) {
    case State::Disconnected:
        m_errorString = QStringLiteral("not connected");
        return false;
    case State::Connecting:
        m_password = password;
        m_authenticationPending = true;
        return true;
    case State::Connected:
        m_password = password;
        startAuthentication();
        return true;
    case State::Authenticating:
    case State::Authenticated:
        return true;
    }
    return false;
}

bool XmppStream::resumeAuthentication() {
    // The stored password is empty only if no sign-in was ever asked for.
    if (m_password.isEmpty())
        return false;
    return authenticateWithPassword(m_password);
}

// SASL starts from the event loop, never inside a caller's slot that runs within gloox's parser.
void XmppStream::startAuthentication() {
    // The state and the time-out are set at once. The queued call checks that the client and the
    // state are unchanged, so a close or a new connect in between makes it do nothing.
    m_state = State::Authenticating;
    m_silenceTimer->start(connectTimeoutMs());
    m_authenticationPending = false;
    GlooxClient *client = m_client.get();
    QTimer::singleShot(0, this, [this, client] {
        if (client != m_client.get() || m_state != State::Authenticating)
            return;
        qCInfo(lcXmpp) << "authenticating";
        // A client that finds no usable mechanism fails the sign-in, which closes the stream as an
        // authentication failure.
        if (!client->authenticate(m_password.toStdString()))
            client->failSignIn(QStringLiteral("no-supported-mechanism"));
    });
}

bool XmppStream::sendElement(const gloox::Tag &element) {
    if (!m_client || !isConnected())
        return false;
    // The client sends a clone, so the caller keeps its element.
    m_client->send(element.clone());
    return true;
}

bool XmppStream::isStreamManagementEnabled() const {
    return m_client && m_client->ackSession();
}

DeferredAck XmppStream::deferAcknowledgement() {
    // Only a slot that runs within the messageReceived emission can defer. A held number of 0
    // means nothing was held, and a null DeferredAck is returned.
    if (!m_deliveringMessage || !m_client)
        return {};
    const quint64 number = m_client->holdReceivedStanza();
    // The ack is tied to the client's current session value, so that acknowledge() can tell when
    // it is stale.
    return number ? DeferredAck(m_client->ackSession(), number) : DeferredAck();
}

// Acknowledgements of this session's stanzas; empty for those of an ended one.
std::vector<quint64> XmppStream::currentSessionNumbers(const QList<DeferredAck> &acks) const {
    std::vector<quint64> numbers;
    if (!m_client || !m_client->ackSession())
        return numbers;
    for (const DeferredAck &ack : acks) {
        // For example, acks taken in a session that was lost before the reconnect are skipped,
        // because the new session's value differs.
        if (!ack.isNull() && ack.m_session == m_client->ackSession())
            numbers.push_back(ack.m_number);
    }
    return numbers;
}

void XmppStream::acknowledge(const QList<DeferredAck> &acks) {
    const std::vector<quint64> numbers = currentSessionNumbers(acks);
    if (numbers.empty())
        return;
    // A non-empty list implies a client, since currentSessionNumbers() returns nothing without
    // one.
    m_client->releaseStanzas(numbers);
    // Out at once: the process may end before the event loop turns again.
    socketConnection()->flush();
}

void XmppStream::handBack(const QList<DeferredAck> &acks) {
    // Handing back any ack of this session drops the connection, leaving those stanzas
    // unacknowledged; acks of an ended session need nothing.
    if (!currentSessionNumbers(acks).empty())
        dropConnection(QStringLiteral("messages-not-handled"));
}

// The connection is always the stream's own socket connection (connectToServer()).
XmppSocketConnection *XmppStream::socketConnection() const {
    // Callers check m_client first, or get here only when a client exists.
    return static_cast<XmppSocketConnection *>(m_client->connectionImpl());
}

void XmppStream::holdReading(bool hold) {
    // The client asks to hold reading, so what arrives waits in the socket.
    if (m_client)
        socketConnection()->setReadingPaused(hold);
}

void XmppStream::disconnect() {
    m_authenticationPending = false;
    if (m_client && m_state != State::Disconnected) {
        // Handled stanzas are acknowledged before the close.
        m_client->acknowledgeBeforeClose();
        m_client->disconnect();
        // gloox reports a close it makes itself; a stream that never opened is closed here.
        if (m_state != State::Disconnected)
            handleClosed(DisconnectCause::UserRequest, QString(), QStringList(),
                         QStringLiteral("user-disconnect"));
    }
    // Set even when the stream was already disconnected. A reconnect waiting to run then sees a
    // user disconnect and stops.
    m_disconnectCause = DisconnectCause::UserRequest;
}

void XmppStream::handleStreamOpened() {
    m_state = State::Connected;
    m_silenceTimer->stop();
    qCInfo(lcXmpp) << "stream open";
    // A slot on connected() may disconnect or reconnect. A pending sign-in starts only if the same
    // client is still there and the stream is still connected.
    const GlooxClient *client = m_client.get();
    emit connected();
    if (client == m_client.get() && m_state == State::Connected && m_authenticationPending)
        startAuthentication();
}

void XmppStream::handleSessionEstablished() {
    m_state = State::Authenticated;
    m_silenceTimer->stop();
    // Read at each sign-in, like the network time-outs not scaled: a ping time-out of nothing would cut
    // every connection.
    m_pingIntervalMs = AppConfig::current().xmppPingIntervalMs;
    m_pingTimeoutMs = AppConfig::current().xmppPingTimeoutMs;
    m_pingUnanswered = false;
    // The first ping waits one interval after sign-in.
    m_keepAliveTimer->start(m_pingIntervalMs);
    qCInfo(lcXmpp) << "authenticated";
    emit authenticated();
}

void XmppStream::handleStanza(const gloox::Tag &tag) {
    // One clone is shared by the struct and every receiver; stanzas other than message, presence
    // and iq are dropped.
    auto stanza = std::shared_ptr<const gloox::Tag>(tag.clone());
    const std::string &name = tag.name();
    if (name == "message") {
        XmppMessage message;
        message.from = text(tag.findAttribute("from"));
        message.to = text(tag.findAttribute("to"));
        message.type = text(tag.findAttribute("type"));
        message.id = text(tag.findAttribute("id"));
        // Set apart from the body because an empty <body/> and a missing one both give an empty
        // body.
        message.hasBody = tag.findChild("body") != nullptr;
        message.body = childText(tag, "body");
        message.stanza = stanza;
        // True only while the signal runs, so deferAcknowledgement() works only in directly
        // connected slots; a queued slot gets a null ack.
        const QScopedValueRollback delivering(m_deliveringMessage, true);
        emit messageReceived(message);
    } else if (name == "presence") {
        XmppPresence presence;
        presence.from = text(tag.findAttribute("from"));
        presence.to = text(tag.findAttribute("to"));
        presence.type = text(tag.findAttribute("type"));
        presence.show = childText(tag, "show");
        presence.status = childText(tag, "status");
        presence.priority = LegacyNumber::intValue(childText(tag, "priority"));
        presence.stanza = stanza;
        emit presenceReceived(presence);
    } else if (name == "iq") {
        XmppIq iq;
        iq.from = text(tag.findAttribute("from"));
        iq.to = text(tag.findAttribute("to"));
        iq.type = text(tag.findAttribute("type"));
        iq.id = text(tag.findAttribute("id"));
        for (const gloox::Tag *child : tag.children()) {
            // The payload is the first child that is not "error"; an iq with no other child leaves
            // it empty.
            if (child->name() == "error")
                continue;
            iq.payloadName = text(child->name());
            iq.payloadNamespace = text(child->xmlns());
            break;
        }
        iq.stanza = stanza;
        emit iqReceived(iq);
    }
}

void XmppStream::handleClosed(DisconnectCause cause, const QString &detail, const QStringList &streamErrors,
                              const QString &reason) {
    // The client is retired before the state changes. The state is set before any signal, so slots
    // already see the stream disconnected.
    retireClient();
    m_silenceTimer->stop();
    m_keepAliveTimer->stop();
    m_state = State::Disconnected;
    m_authenticationPending = false;
    m_disconnectCause = cause;
    m_streamErrorConditions = streamErrors;
    qCInfo(lcXmpp) << "disconnected:" << reason;
    // The specific signals come first, one per stream error condition, and disconnected() always
    // comes last.
    if (cause == DisconnectCause::AuthenticationFailure)
        emit authenticationFailed(detail);
    if (cause == DisconnectCause::StreamError) {
        for (const QString &condition : streamErrors)
            emit streamError(condition);
    }
    emit disconnected(reason);
}

int XmppStream::connectTimeoutMs() const {
    // Not scaled with the other durations: a network time-out of nothing would cut every connection.
    return m_connectTimeoutOverrideMs >= 0 ? m_connectTimeoutOverrideMs : DefaultConnectTimeoutMs;
}

// A server that took the connection and then says nothing (or stops in the middle of signing in) would keep
// the stream "connecting" for good: past the time-out that counts as a lost connection, so the reconnect
// module takes over as for any other loss.
void XmppStream::handleSilence() {
    // A signed-in stream is left to the keep-alive timer.
    if (!m_client || m_state == State::Disconnected || m_state == State::Authenticated)
        return;
    qCWarning(lcXmpp) << "no answer from the server within" << connectTimeoutMs() << "ms";
    dropConnection(QStringLiteral("connection-timeout"));
}

void XmppStream::handleServerHeard() {
    // Anything heard from a signed-in server clears an unanswered ping and restarts the full
    // interval.
    if (m_state != State::Authenticated)
        return;
    m_pingUnanswered = false;
    m_keepAliveTimer->start(m_pingIntervalMs);
}

// A signed-in stream that heard nothing for the interval pings the server; one that heard nothing for the
// time-out after that has lost its connection, whatever the socket says.
void XmppStream::handleKeepAlive() {
    if (!m_client || m_state != State::Authenticated)
        return;
    // For example, with an interval of 30 s and a time-out of 10 s, 30 s of quiet sends a ping. 10
    // s more drops the connection at 40 s, and anything heard in between restarts the 30 s.
    if (!m_pingUnanswered) {
        m_pingUnanswered = true;
        m_client->sendPing();
        m_keepAliveTimer->start(m_pingTimeoutMs);
        return;
    }
    qCWarning(lcXmpp) << "no answer to a ping within" << m_pingTimeoutMs << "ms";
    dropConnection(QStringLiteral("ping-timeout"));
}

void XmppStream::dropConnection(const QString &reason) {
    // Callers reach this only with a client, since each of them checks for one or implies it.
    GlooxClient *client = m_client.get();
    client->detach(); // its own close report would read as a user disconnect
    client->disconnect();
    // Reported as a lost connection, so an automatic reconnect treats it as an accident.
    handleClosed(DisconnectCause::ConnectionLost, QString(), QStringList(), reason);
}

// The client may be in the middle of a call into this stream (its close is being reported): it is
// detached now and deleted once the event loop runs again, when no call into it is under way.
void XmppStream::retireClient() {
    if (!m_client)
        return;
    m_client->detach();
    m_retiredClients.push_back(std::move(m_client));
    // Several retirements in one turn queue several clears; the first deletes them all and the
    // rest find the list empty.
    QTimer::singleShot(0, this, [this] { m_retiredClients.clear(); });
}
