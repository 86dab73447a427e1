#pragma once

#include <QObject>
#include <QString>

// The login's part of the push link: signs the logged-in phone in to the shared XMPP stream as
// phone@domain/resource, keeps one reconnect module of its own on the stream and authenticates with the
// shared account password whenever the stream connects.
class LoginXmppSignIn : public QObject {
    Q_OBJECT
public:
    explicit LoginXmppSignIn(QObject *parent = nullptr);
    ~LoginXmppSignIn() override;

    // False when the phone cannot be the user part of an address (nothing is connected then).
    bool signIn(const QString &phone);

    // The full address for the phone, built from its parts; empty when the phone is not a valid user part.
    static QString jidFor(const QString &phone);
};
