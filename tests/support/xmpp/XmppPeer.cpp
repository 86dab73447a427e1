/*
 * Runs a gloox client on the test thread. A 2 ms timer calls recv(0) to poll the socket without
 * blocking, and signIn() and waitFor() spin the Qt event loop so that timer keeps firing. The
 * connection-listener callbacks keep m_signedIn up to date. handleTag() copies each message,
 * presence and IQ into m_received before gloox handles it, and waitFor() searches that list.
 */
#include "tests/support/xmpp/XmppPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gloox/message.h>
#include <gloox/tag.h>

namespace {

gloox::JID makeJid(const QString &user, const QString &domain, const QString &resource) {
    gloox::JID jid;
    jid.setUsername(user.toStdString());
    jid.setServer(domain.toStdString());
    jid.setResource(resource.toStdString());
    return jid;
}

} // namespace

XmppPeer::XmppPeer(const QString &host, quint16 port, const QString &user, const QString &domain,
                   const QString &resource, const QString &password)
    : gloox::Client(makeJid(user, domain, resource), password.toStdString(), port) {
    // The JID keeps the XMPP domain; only the TCP connection goes to host.
    setServer(host.toStdString());
    setTls(gloox::TLSDisabled);
    setCompression(false);
    disableRoster();
    registerConnectionListener(this);
    m_poll.setInterval(2);
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { recv(0); });
}

XmppPeer::~XmppPeer() {
    close();
    removeConnectionListener(this);
}

bool XmppPeer::signIn(int timeoutMs) {
    // With false, connect does not block; the poll timer does all the receiving.
    if (!gloox::Client::connect(false))
        return false;
    m_poll.start();
    const QDeadlineTimer deadline(timeoutMs);
    // The loop also ends early if gloox drops to disconnected, rather than waiting out the
    // timeout.
    while (!m_signedIn && !deadline.hasExpired() && state() != gloox::StateDisconnected) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return m_signedIn;
}

void XmppPeer::close() {
    m_poll.stop();
    if (state() != gloox::StateDisconnected)
        gloox::Client::disconnect();
}

void XmppPeer::sendMessage(const QString &to, const QString &body, const QString &type) {
    gloox::Message::MessageType messageType = gloox::Message::Chat;
    // Any other type string, unknown ones included, is sent as chat.
    if (type == QLatin1String("normal"))
        messageType = gloox::Message::Normal;
    else if (type == QLatin1String("headline"))
        messageType = gloox::Message::Headline;
    gloox::Message message(messageType, gloox::JID(to.toStdString()), body.toStdString());
    send(message);
}

void XmppPeer::sendRaw(const gloox::Tag &element) {
    send(element.clone());
}

void XmppPeer::handleTag(gloox::Tag *tag) {
    if (tag && (tag->name() == "message" || tag->name() == "presence" || tag->name() == "iq"))
        m_received.push_back(std::shared_ptr<gloox::Tag>(tag->clone()));
    gloox::Client::handleTag(tag);
}

std::shared_ptr<gloox::Tag> XmppPeer::waitFor(const std::function<bool(const gloox::Tag &)> &match,
                                              int timeoutMs) {
    // checked carries over between rounds, so each stored stanza is tested only once. The oldest
    // match wins, including stanzas that arrived before the call.
    std::size_t checked = 0;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (; checked < m_received.size(); ++checked) {
            if (match(*m_received[checked]))
                return m_received[checked];
        }
        // The list is searched before the deadline test, so a stanza already received is found
        // even with a zero timeout.
        if (deadline.hasExpired())
            return nullptr;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}
