#pragma once

#include "push/XmppReconnect.h"
#include "push/XmppStream.h"

#include <QObject>
#include <QPointer>
#include <QString>

// The login's part of the push link: signs the logged-in phone in to the shared XMPP stream as
// phone@domain/resource (the address built from its parts, so the phone cannot pick the server or the
// resource), keeps one reconnect module of its own on the stream, and authenticates with the shared account
// password whenever the stream connects. A login as another phone while the stream is still open under the
// previous account signs the stream out and in again under the new address.
class LoginXmppSignIn : public QObject {
    Q_OBJECT
public:
    explicit LoginXmppSignIn(QObject *parent = nullptr);
    ~LoginXmppSignIn() override;

    // False when there is no stream, the phone cannot be the user part of an address, or the connect
    // cannot start (all logged).
    bool signIn(const QString &phone);

    // The stream signed in to (the shared one unless set, for tests).
    XmppStream *stream() const;
    static void setStreamProvider(XmppStream *(*provider)());

    XmppReconnect *reconnectModule() const { return m_reconnect; }

    // The phone passes the preparation of an address's user part ("@", "/", spaces and the like do not).
    static bool isValidUserPart(const QString &phone);

    // "user@domain" of a full or bare address, lower-cased (what the comparison of accounts uses).
    static QString bareAddress(const QString &jid);

private:
    void observe(XmppStream *stream);
    void xmppStreamDidConnect();

    QPointer<XmppStream> m_observed;
    QPointer<XmppReconnect> m_reconnect;
};
