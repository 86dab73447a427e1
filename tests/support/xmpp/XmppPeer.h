#pragma once

#include <QList>
#include <QString>
#include <QTimer>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>

#include <functional>
#include <memory>

// A second XMPP client for tests, independent of XmppStream: plain gloox with its own TCP connection,
// polled from a timer on the test's thread. It plays the back end that pushes messages, or a second
// login of the same account. Every message, presence and IQ it receives is kept as received.
class XmppPeer : public gloox::Client, public gloox::ConnectionListener {
public:
    XmppPeer(const QString &host, quint16 port, const QString &user, const QString &domain,
             const QString &resource, const QString &password);
    ~XmppPeer() override;
    XmppPeer(const XmppPeer &) = delete;
    XmppPeer &operator=(const XmppPeer &) = delete;

    // Connects and waits for the session (gloox sends its usual initial presence).
    bool signIn(int timeoutMs = 10000);
    void close();
    bool isSignedIn() const { return m_signedIn; }
    QString fullJid() { return QString::fromStdString(jid().full()); }

    void sendMessage(const QString &to, const QString &body, const QString &type = QStringLiteral("chat"));
    // Sends the element as it is (the peer keeps nothing of it).
    void sendRaw(const gloox::Tag &element);

    // Stanzas received so far, oldest first.
    const std::vector<std::shared_ptr<gloox::Tag>> &received() const { return m_received; }
    // Waits (running the event loop) for a received stanza that matches; null after the timeout.
    std::shared_ptr<gloox::Tag> waitFor(const std::function<bool(const gloox::Tag &)> &match,
                                        int timeoutMs = 5000);

    void handleTag(gloox::Tag *tag) override;
    void onConnect() override { m_signedIn = true; }
    void onDisconnect(gloox::ConnectionError) override { m_signedIn = false; }
    bool onTLSConnect(const gloox::CertInfo &) override { return true; }

private:
    QTimer m_poll;
    bool m_signedIn = false;
    std::vector<std::shared_ptr<gloox::Tag>> m_received;
};
