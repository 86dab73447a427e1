#pragma once

#include "push/XmppMessage.h"
#include "store/DatabaseUtil.h"
#include "store/OfMessage.h"

#include <QList>
#include <QObject>
#include <QString>

// Turns each pushed message into a stored, unread message of the logged-in account, recomputes the
// unread-message count, schedules a local notification one second later and tells the home page
// ("ReceiveMsg", the count as text) and the message centre ("ReloadMsg").
//
// Only messages from the configured push sender ([xmpp] pushSender: a bare JID, or a domain whose every
// address counts) whose body is a JSON object are taken; anything else is dropped unstored.
class PushMessageReceiver : public QObject {
    Q_OBJECT
public:
    // `database` is not owned; without one the receiver uses its own.
    explicit PushMessageReceiver(DatabaseUtil *database, QObject *parent = nullptr);

    void didReceiveMessage(const XmppMessage &message);

    // Whether `from` (a full or bare JID) is the push sender `pushSender`. Both are prepared as XMPP
    // addresses, so the domain (and the user part) compare as the server would.
    static bool isPushSender(const QString &from, const QString &pushSender);

    // The notification text of a message: its content as plain text.
    static QString DisposeData(const OfMessage &message);

private:
    void LoaclNotificationPush(const OfMessage &message);
    void announceBurst();
    DatabaseUtil *database();

    DatabaseUtil *m_database = nullptr;
    DatabaseUtil m_ownDatabase;
    QList<OfMessage> m_burst; // stored, not yet counted and announced
};
