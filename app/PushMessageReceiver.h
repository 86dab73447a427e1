#pragma once

#include "PushNotificationQueue.h"
#include "push/XmppMessage.h"
#include "store/DatabaseUtil.h"
#include "store/OfMessage.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

// Turns each pushed message into a stored, unread message of the logged-in account, recomputes the
// unread-message count, shows a local notification one second later and tells the home page
// ("ReceiveMsg", the count as text) and the message centre ("ReloadMsg").
//
// The messages the stream delivers in one turn of the event loop are stored together, in one transaction,
// as soon as that turn's work is done, on a writer thread (the UI thread does not wait for the disk), and
// then counted and announced once. A burst of more than three messages within a second ends in one
// notification that says how many arrived (PushNotificationQueue). Messages handed to the writer are
// stored before the receiver goes.
//
// Only messages from the configured push sender ([xmpp] pushSender: a bare JID, or a domain whose every
// address counts) whose body is a JSON object are taken; anything else is dropped unstored.
class PushMessageReceiver : public QObject {
    Q_OBJECT
public:
    // `database` is not owned; without one the receiver uses its own. The writer thread works on a copy.
    explicit PushMessageReceiver(DatabaseUtil *database, QObject *parent = nullptr);
    ~PushMessageReceiver() override;

    void didReceiveMessage(const XmppMessage &message);

    // Whether `from` (a full or bare JID) is the push sender `pushSender`. Both are prepared as XMPP
    // addresses, so the domain (and the user part) compare as the server would.
    static bool isPushSender(const QString &from, const QString &pushSender);

    // The notification text of a message: its content as plain text.
    static QString DisposeData(const OfMessage &message);

    // The notification text of a burst of `count` messages.
    static QString burstText(int count);

private:
    void storeArrived();
    void announceStored(const QList<OfMessage> &stored, int unreadCount);
    void showDueNotifications();
    void scheduleNotifications();
    void LoaclNotificationPush(const QString &body);
    DatabaseUtil *database();

    DatabaseUtil *m_database = nullptr;
    DatabaseUtil m_ownDatabase;
    QList<OfMessage> m_arrived; // read in this turn of the event loop, not yet stored
    PushNotificationQueue m_notifications;
    QElapsedTimer m_clock;
    QTimer m_notificationTimer;
    QThreadPool m_writer; // one thread: batches are written in the order they arrived
};
