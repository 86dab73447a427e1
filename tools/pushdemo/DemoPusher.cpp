/*
 * Sends a list of messages as XMPP chat stanzas to one phone's account, then reports through a
 * single callback whether the server confirmed taking them all. Control runs from push to
 * connecting, then signing in, then sendNext, which re-arms itself on a timer for each message.
 * Ping iqs act as checkpoints, and handleAnswer turns their answers into m_taken. The answer to
 * the ping after the last message, any stream failure, or the confirm timeout leads to finish.
 * finish calls the callback at most once.
 */
#include "DemoPusher.h"

#include "push/XmppIq.h"
#include "push/XmppStream.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

#include <gloox/gloox.h>
#include <gloox/message.h>
#include <gloox/tag.h>

DemoPusher::DemoPusher(const Account &account, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_stream(new XmppStream(this))
    , m_confirmTimer(new QTimer(this)) {
    // The timer starts only after the last message. If it fires, the run ends with an error.
    m_confirmTimer->setSingleShot(true);
    connect(m_confirmTimer, &QTimer::timeout, this,
            [this] { finish(QStringLiteral("the XMPP server did not confirm the last messages")); });
}

DemoPusher::~DemoPusher() = default;

void DemoPusher::push(const QString &phone, const QList<DemoMessage> &messages, int intervalMs,
                      std::function<void(const QString &error)> done) {
    m_to = phone + QLatin1Char('@') + m_account.domain;
    m_pending = messages;
    m_intervalMs = intervalMs;
    m_done = std::move(done);

    m_stream->setHostName(m_account.host);
    m_stream->setHostPort(m_account.port);
    // The resource gets a random 64-bit value as 16 zero-padded hex digits. For example, 255 gives
    // "00000000000000ff".
    m_resource = QStringLiteral("demo-push-%1")
                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // A JID the stream rejects ends the run before any connection is tried.
    if (!m_stream->setMyJID(m_account.user, m_account.domain, m_resource)) {
        finish(m_stream->errorString());
        return;
    }
    // Signing in waits for the connection, and sending waits for a successful sign-in.
    connect(m_stream, &XmppStream::connected, this,
            [this] { m_stream->authenticateWithPassword(m_account.password); });
    connect(m_stream, &XmppStream::authenticated, this, &DemoPusher::sendNext);
    connect(m_stream, &XmppStream::iqReceived, this, &DemoPusher::handleAnswer);
    connect(m_stream, &XmppStream::authenticationFailed, this, [this](const QString &condition) {
        finish(QStringLiteral("the push sender could not sign in (%1)").arg(condition));
    });
    connect(m_stream, &XmppStream::disconnected, this, [this](const QString &reason) {
        finish(QStringLiteral("the XMPP server closed the stream (%1)").arg(reason));
    });
    if (!m_stream->connectToServer())
        finish(m_stream->errorString());
}

void DemoPusher::sendNext() {
    // The final ping is asked for first, because its id is found through the checkpoint entry that
    // askForConfirmation inserts. If that ping could not be sent, key() returns an empty id. Only
    // the timeout can then end the run. With no messages at all, the ping is "taken-0".
    if (m_pending.isEmpty()) {
        askForConfirmation();
        m_lastCheckpoint = m_checkpoints.key(m_sent);
        m_confirmTimer->start(ConfirmTimeoutMs);
        return;
    }
    const DemoMessage message = m_pending.takeFirst();
    const gloox::Message stanza(gloox::Message::Chat, gloox::JID(m_to.toStdString()),
                                message.toJson().toStdString());
    // stanza.tag() makes a new Tag. The unique_ptr frees it once it has been sent.
    if (!m_stream->sendElement(*std::unique_ptr<gloox::Tag>(stanza.tag()))) {
        finish(QStringLiteral("the stream closed while sending"));
        return;
    }
    // For example, with 1200 messages, pings go out after 500 and after 1000, and the last one
    // after 1200.
    if (++m_sent % CheckpointEvery == 0)
        askForConfirmation();
    // With an interval of 0, the next send still waits for the next event-loop pass, so answers
    // can be handled between sends.
    QTimer::singleShot(m_intervalMs, this, &DemoPusher::sendNext);
}

void DemoPusher::askForConfirmation() {
    // The id carries the count sent so far, and m_checkpoints maps the id back to that count. A
    // periodic and a final ping at the same count share one id.
    const QString id = QStringLiteral("taken-%1").arg(m_sent);
    gloox::Tag ping("iq");
    ping.addAttribute("type", "get");
    ping.addAttribute("id", id.toStdString());
    ping.addAttribute("to", m_account.domain.toStdString());
    // This adds the ping child element in the XMPP ping namespace. The parent argument attaches it
    // to ping.
    new gloox::Tag(&ping, "ping", "xmlns", gloox::XMLNS_XMPP_PING);
    // Only a ping that was actually sent is recorded, so an unsent ping is never waited for.
    if (m_stream->sendElement(ping))
        m_checkpoints.insert(id, m_sent);
}

// An answer, a result or an error alike, comes after the server has taken everything sent before the ping.
void DemoPusher::handleAnswer(const XmppIq &iq) {
    // Other iq types, and ids that are not ours, are ignored.
    if (iq.type != QLatin1String("result") && iq.type != QLatin1String("error"))
        return;
    const auto checkpoint = m_checkpoints.constFind(iq.id);
    if (checkpoint == m_checkpoints.cend())
        return;
    // max keeps m_taken from going back if an older checkpoint's answer comes late.
    m_taken = std::max(m_taken, checkpoint.value());
    m_checkpoints.erase(checkpoint);
    // m_lastCheckpoint is empty while messages are still going out. Only the final ping's answer
    // ends the run with success.
    if (!m_lastCheckpoint.isEmpty() && iq.id == m_lastCheckpoint)
        finish(QString());
}

void DemoPusher::finish(const QString &error) {
    // The callback is moved out and cleared before the stream is disconnected and the callback is
    // called. Any signal emitted meanwhile re-enters finish and returns here without calling it a
    // second time.
    if (!m_done)
        return;
    auto done = std::move(m_done);
    m_done = nullptr;
    m_confirmTimer->stop();
    m_stream->disconnect();
    done(error);
}
