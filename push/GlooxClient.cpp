#include "push/GlooxClient.h"

#include <gloox/gloox.h>
#include <gloox/tag.h>

namespace {

// What stream management counts: the stanzas of the client namespace.
bool isStanza(const gloox::Tag &tag) {
    const std::string &name = tag.name();
    return (name == "message" || name == "presence" || name == "iq") &&
           (tag.xmlns().empty() || tag.xmlns() == gloox::XMLNS_CLIENT);
}

} // namespace

GlooxClient::GlooxClient(const gloox::JID &jid, Observer *observer, bool plainAllowed,
                         StanzaScanner::Limits limits)
    : gloox::Client(jid, std::string())
    , m_observer(observer)
    , m_scanner(limits) {
    registerConnectionListener(this);
    disableRoster();
    setCompression(false);
    // ANONYMOUS and EXTERNAL stay off, so an open stream without a password waits for authenticate().
    // PLAIN sends the password itself: only on a stream that TLS protects.
    int mechanisms = gloox::SaslMechScramSha1 | gloox::SaslMechScramSha1Plus;
    if (plainAllowed)
        mechanisms |= gloox::SaslMechPlain;
    setSASLMechanisms(mechanisms);
}

GlooxClient::~GlooxClient() {
    m_observer = nullptr;
    endAckSession();
    removeConnectionListener(this);
}

void GlooxClient::detach() {
    m_observer = nullptr;
    endAckSession();
}

// What the server did not get acknowledged stays the server's to deliver: the receivers that hold such
// stanzas learn that they come again.
void GlooxClient::endAckSession() {
    if (m_ackSession)
        m_ackSession->ended = true;
}

bool GlooxClient::authenticate(const std::string &password) {
    setPassword(password);
    return login();
}

void GlooxClient::failSignIn(const QString &condition) {
    m_authFailure = condition;
    disconnect();
}

// Bytes reach gloox's parser here, unless TLS is on: then they are decrypted first and come back through
// handleDecryptedData().
void GlooxClient::handleReceivedData(const gloox::ConnectionBase *connection, const std::string &data) {
    if (m_encryptionActive || admit(data))
        gloox::Client::handleReceivedData(connection, data);
}

void GlooxClient::handleDecryptedData(const gloox::TLSBase *base, const std::string &data) {
    if (admit(data))
        gloox::Client::handleDecryptedData(base, data);
}

// A piece with a refused stanza in it reaches gloox not at all: the stream closes instead.
bool GlooxClient::admit(const std::string &data) {
    if (m_scanner.verdict() != StanzaScanner::Verdict::Pass)
        return false;
    const StanzaScanner::Verdict verdict = m_scanner.scan(data);
    if (verdict == StanzaScanner::Verdict::Pass)
        return true;
    m_refusedInput = QString::fromLatin1(StanzaScanner::reason(verdict));
    auto *error = new gloox::Tag("stream:error");
    new gloox::Tag(error, "policy-violation", "xmlns", gloox::XMLNS_XMPP_STREAM);
    send(error);
    disconnect();
    return false;
}

void GlooxClient::sendPing() {
    m_pingId = getID();
    auto *iq = new gloox::Tag("iq");
    iq->addAttribute("type", "get");
    iq->addAttribute("id", m_pingId);
    iq->addAttribute("to", jid().server());
    new gloox::Tag(iq, "ping", "xmlns", gloox::XMLNS_XMPP_PING);
    send(iq);
}

quint64 GlooxClient::holdReceivedStanza() {
    if (!m_ackSession || m_ackSession->ended)
        return 0;
    const quint64 number = m_acks.receivedCount();
    if (!m_acks.hold(number))
        return 0;
    if (m_observer)
        m_observer->holdReading(true);
    return number;
}

void GlooxClient::releaseStanzas(const std::vector<quint64> &numbers) {
    if (!m_ackSession || m_ackSession->ended)
        return;
    bool moved = false;
    for (const quint64 number : numbers)
        moved = m_acks.release(number) || moved;
    if (!moved)
        return;
    sendAck();
    if (!m_acks.hasHolds() && m_observer)
        m_observer->holdReading(false);
}

void GlooxClient::acknowledgeBeforeClose() {
    if (m_ackSession && !m_ackSession->ended)
        sendAck();
}

void GlooxClient::sendAck() {
    auto *ack = new gloox::Tag("a", "xmlns", gloox::XMLNS_STREAM_MANAGEMENT);
    ack->addAttribute("h", std::to_string(m_acks.h()));
    send(ack);
}

void GlooxClient::handleTag(gloox::Tag *tag) {
    if (tag && m_observer)
        m_observer->serverHeard();
    if (tag && handleStreamManagement(*tag))
        return;
    if (tag && m_ackSession && isStanza(*tag))
        m_acks.received();
    if (tag && deliverStanza(*tag))
        return;
    gloox::Client::handleTag(tag);
}

// True when the element belongs to stream management and is fully handled here.
bool GlooxClient::handleStreamManagement(const gloox::Tag &tag) {
    if (tag.name() == "features" && tag.xmlns() == gloox::XMLNS_STREAM && authed()) {
        m_streamManagementOffered = tag.hasChild("sm", "xmlns", gloox::XMLNS_STREAM_MANAGEMENT);
        return false;
    }
    if (tag.xmlns() != gloox::XMLNS_STREAM_MANAGEMENT)
        return false;
    const std::string &name = tag.name();
    if (name == "enabled" && !m_ackSession) {
        m_ackSession = std::make_shared<DeferredAck::Session>();
        if (m_observer)
            m_observer->streamManagementEnabled();
        establishSession();
    } else if (name == "failed") {
        establishSession();
    } else if (name == "r" && m_ackSession && !m_acks.hasHolds()) {
        // While stanzas are held, the release that moves the count answers.
        sendAck();
    }
    // <failed/> leaves the session without stream management; the server's <a/> would acknowledge this
    // client's own stanzas, which are not kept for sending again.
    return true;
}

// True when the stanza is fully handled here and gloox must not see it.
bool GlooxClient::deliverStanza(const gloox::Tag &tag) {
    const std::string &name = tag.name();
    if (name == "error" && tag.xmlns() == gloox::XMLNS_STREAM) {
        for (const gloox::Tag *child : tag.children()) {
            if (child->name() != "text" && child->xmlns() == gloox::XMLNS_XMPP_STREAM)
                m_streamErrors << QString::fromStdString(child->name());
        }
        return false;
    }
    if (name == "failure" && tag.xmlns() == gloox::XMLNS_STREAM_SASL) {
        const gloox::TagList &children = tag.children();
        m_authFailure = children.empty() ? QStringLiteral("not-authorized")
                                         : QString::fromStdString(children.front()->name());
        return false;
    }
    const bool clientStanza = tag.xmlns().empty() || tag.xmlns() == gloox::XMLNS_CLIENT;
    if (!clientStanza)
        return false;
    if (name == "message" || name == "presence") {
        if (m_observer)
            m_observer->stanzaReceived(tag);
        return true;
    }
    if (name != "iq")
        return false;
    const std::string &type = tag.findAttribute("type");
    if ((type == "result" || type == "error") && !m_pingId.empty() && tag.findAttribute("id") == m_pingId) {
        m_pingId.clear();
        return true;
    }
    if (type == "get" || type == "set") {
        if (m_observer)
            m_observer->stanzaReceived(tag);
        const bool ping = tag.hasChild("ping", "xmlns", gloox::XMLNS_XMPP_PING);
        return !ping;
    }
    // Results and errors also answer gloox's own requests (binding, session, pings).
    if (m_sessionEstablished && m_observer)
        m_observer->stanzaReceived(tag);
    return false;
}

void GlooxClient::onConnect() {
    if (!m_observer)
        return;
    if (authed()) {
        // The session counts as established only once the server has answered: until then the server counts
        // nothing it sends, so the caller's first presence (and the stored messages it brings) waits for it.
        if (m_streamManagementOffered && !m_sessionEstablished && !m_enableSent) {
            m_enableSent = true;
            send(new gloox::Tag("enable", "xmlns", gloox::XMLNS_STREAM_MANAGEMENT));
            return;
        }
        establishSession();
    } else {
        m_observer->streamOpened();
    }
}

void GlooxClient::establishSession() {
    if (m_sessionEstablished)
        return;
    m_sessionEstablished = true;
    if (m_observer)
        m_observer->sessionEstablished();
}

void GlooxClient::onDisconnect(gloox::ConnectionError error) {
    Observer *observer = m_observer;
    m_observer = nullptr;
    if (!observer)
        return;
    QString authFailure = m_authFailure;
    if (authFailure.isEmpty() && error == gloox::ConnAuthenticationFailed)
        authFailure = QStringLiteral("not-authorized");
    if (authFailure.isEmpty() && error == gloox::ConnNoSupportedAuth)
        authFailure = QStringLiteral("no-supported-mechanism");
    observer->closed(error, authFailure, m_streamErrors, m_refusedInput);
}

void GlooxClient::onResourceBindError(const gloox::Error *) {
    failSignIn(QStringLiteral("resource-bind-failed"));
}

void GlooxClient::onSessionCreateError(const gloox::Error *) {
    failSignIn(QStringLiteral("session-failed"));
}

bool GlooxClient::onTLSConnect(const gloox::CertInfo &info) {
    return info.status == gloox::CertOk;
}

// gloox sends an initial presence here; this client leaves presences to its caller.
void GlooxClient::rosterFilled() {
    notifyStreamEvent(gloox::StreamEventFinished);
    notifyOnConnect();
}
