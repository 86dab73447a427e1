/*
 * Signs the login's phone number in to the shared push stream. signIn checks the number as an
 * address user part, signs out a stream still used by another account, sets host, port and
 * address, connects, and replaces the reconnect module. Authentication waits for the connected
 * signal of the observed stream, so it runs after connectToServer succeeds. The stream comes from
 * a replaceable provider, by default XMPPManager::getInstance, shared by every instance.
 */
#include "LoginXmppSignIn.h"

#include "core/AppConfig.h"
#include "push/XMPPManager.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"

#include <QDebug>

#include <gloox/jid.h>

namespace {

// A function-local static holding the provider; returning it by reference lets setStreamProvider
// change it for every instance.
XmppStream *(*&streamProvider())() {
    static XmppStream *(*provider)() = &XMPPManager::getInstance;
    return provider;
}

} // namespace

LoginXmppSignIn::LoginXmppSignIn(QObject *parent)
    : QObject(parent) {}

LoginXmppSignIn::~LoginXmppSignIn() {
    if (m_reconnect)
        m_reconnect->deactivate();
}

XmppStream *LoginXmppSignIn::stream() const {
    return streamProvider() ? streamProvider()() : nullptr;
}

void LoginXmppSignIn::setStreamProvider(XmppStream *(*provider)()) {
    // A null provider puts the default back, so stream() can still reach the manager's instance.
    streamProvider() = provider ? provider : &XMPPManager::getInstance;
}

bool LoginXmppSignIn::isValidUserPart(const QString &phone) {
    gloox::JID jid;
    // gloox's setUsername returns false when the text cannot be prepared as the user part of an
    // address.
    return !phone.isEmpty() && jid.setUsername(phone.toStdString());
}

QString LoginXmppSignIn::bareAddress(const QString &jid) {
    // Example: "Alice@Example/phone" gives "alice@example"; it is lowercased to compare with the
    // lowercased wanted address.
    return jid.section(QLatin1Char('/'), 0, 0).toLower();
}

void LoginXmppSignIn::observe(XmppStream *stream) {
    // Observing the same stream again adds no second connection, so each connect authenticates
    // once.
    if (m_observed == stream)
        return;
    if (m_observed)
        disconnect(m_observed, nullptr, this, nullptr);
    m_observed = stream;
    connect(stream, &XmppStream::connected, this, &LoginXmppSignIn::xmppStreamDidConnect);
}

bool LoginXmppSignIn::signIn(const QString &phone) {
    XmppStream *shared = stream();
    if (!shared) {
        qWarning("xmpp: no shared stream");
        return false;
    }
    const AppConfig &config = AppConfig::current();
    if (!isValidUserPart(phone)) {
        qWarning("xmpp: the phone number cannot be the user part of an address; not signed in");
        return false;
    }
    observe(shared);

    // The stream is still open (or opening) for the account of an earlier login: that account's pushes must
    // not reach this one, so it is signed out before the new address is set.
    const QString wanted = QStringLiteral("%1@%2").arg(phone, config.xmppDomain).toLower();
    // Example: the stream is signed in as "a@d/r" while "b@d" is wanted, so it is disconnected.
    // For the same account the stream is kept, and if it is still connected no new connection is
    // made below.
    if (shared->state() != XmppStream::State::Disconnected && bareAddress(shared->myJID()) != wanted) {
        qInfo("xmpp: another account logged in; the stream signs in again");
        shared->disconnect();
    }

    bool started = true;
    if (!shared->isConnected()) {
        shared->setHostName(config.xmppHost);
        shared->setHostPort(config.xmppPort);
        if (!shared->setMyJID(phone, config.xmppDomain, config.xmppResource)) {
            qWarning().noquote() << QStringLiteral("error=%1").arg(shared->errorString());
            // Returning here leaves any earlier reconnect module in place.
            return false;
        }
        qInfo().noquote() << QStringLiteral("%1_%2").arg(shared->myJID(), QStringLiteral("服务连接中..."));
        started = shared->connectToServer();
        if (!started)
            qWarning().noquote() << QStringLiteral("error=%1").arg(shared->errorString());
    }

    // One reconnect module of the login's at a time: the one of an earlier login goes.
    if (m_reconnect) {
        m_reconnect->deactivate();
        m_reconnect->deleteLater();
    }
    m_reconnect = new XmppReconnect(this);
    m_reconnect->activate(shared);
    m_reconnect->setAutoReconnect(true);
    return started;
}

void LoginXmppSignIn::xmppStreamDidConnect() {
    // The stream may have dropped again before this slot ran; then no authentication is tried.
    if (!m_observed || !m_observed->isConnected())
        return;
    qInfo("身份验证...");
    m_observed->authenticateWithPassword(AppConfig::current().xmppPassword);
}
