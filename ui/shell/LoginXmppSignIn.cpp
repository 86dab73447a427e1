#include "LoginXmppSignIn.h"

#include "app/state/AppConfig.h"

#include <QDebug>

LoginXmppSignIn::LoginXmppSignIn(QObject *parent)
    : QObject(parent) {}

LoginXmppSignIn::~LoginXmppSignIn() = default;

QString LoginXmppSignIn::jidFor(const QString &phone) {
    // Characters an address's user part cannot hold; "@" and "/" would otherwise pick the server or the
    // resource.
    static const QString forbidden = QStringLiteral("@/\"&':<>");
    if (phone.isEmpty() || phone.size() > 1023)
        return {};
    for (const QChar c : phone) {
        if (c.isSpace() || c.category() == QChar::Other_Control || forbidden.contains(c))
            return {};
    }
    const AppConfig &config = AppConfig::current();
    return QStringLiteral("%1@%2/%3").arg(phone, config.xmppDomain, config.xmppResource);
}

bool LoginXmppSignIn::signIn(const QString &phone) {
    const QString jid = jidFor(phone);
    if (jid.isEmpty()) {
        qWarning("xmpp: the phone number cannot form an address; not signed in");
        return false;
    }
    // The shared stream arrives with the push link.
    return true;
}
