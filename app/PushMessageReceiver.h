#pragma once

#include "PushNotificationQueue.h"
#include "core/UnreadCount.h"
#include "push/DeferredAck.h"
#include "push/XmppMessage.h"
#include "store/DatabaseUtil.h"
#include "store/OfMessage.h"
#include "store/PushedMessage.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>

class XmppStream;

// Turns each pushed message into a stored, unread message of the logged-in account, recomputes the
// unread-message count, shows a local notification one second later and tells the home page
// ("ReceiveMsg", the count as text) and the message centre ("ReloadMsg").
//
// The messages the stream delivers in one turn of the event loop are stored together, in one transaction,
// as soon as that turn's work is done, on a writer thread (the UI thread does not wait for the disk), and
// then counted and announced once. A burst of more than three messages within a second ends in one
// notification that says how many arrived (PushNotificationQueue).
//
// Where the stream has stream management, a message is acknowledged to the server only once it is stored, so
// a message is either stored or still the server's to deliver, whatever ends the process or the connection.
// Each push is stored with its identity (a digest of its sender, stanza id and values) and a push whose
// identity its account already stored is skipped: the server delivers again what a session ended without
// acknowledging, also when the receiver had stored it meanwhile, and that is stored once. Everything the
// stream delivered is stored before the receiver goes.
//
// A batch's count, read after its commit, goes to UnreadCount, which keeps it only for the account logged in
// and only when no newer count (a mark-read's recount) came first. The batch is announced ("ReceiveMsg",
// "ReloadMsg", the notifications) only when it came in the session of the account logged in as it lands: a
// batch of an account that logged out, of the one before an account switch or of the same account's previous
// session is stored under its account and nothing more. endAccountSession() (the logout) also drops the
// notifications still held.
//
// Only messages from the configured push sender ([xmpp] pushSender: a bare JID, or a domain whose every
// address counts) whose body is a JSON object with a title or a content are taken; anything else is dropped
// unstored.
class PushMessageReceiver : public QObject {
    Q_OBJECT
public:
    // `database` names the file (any instance will do; none: the default one).
    // `stream` delivers the messages (didReceiveMessage() is called while it emits them) and is told once
    // they are stored; without one nothing is acknowledged late.
    PushMessageReceiver(DatabaseUtil *database, XmppStream *stream, QObject *parent = nullptr);
    ~PushMessageReceiver() override;

    void didReceiveMessage(const XmppMessage &message);

    // The account logged out: what it still has on the way is stored, never announced, and its held
    // notifications are dropped.
    void endAccountSession();

    // What tells a second delivery of a push from another push: the sender's bare address, the stanza id
    // where the sender sets one, and every value of the body.
    static QString identityOf(const XmppMessage &message, const OfMessage &stored);

    // Whether `from` (a full or bare JID) is the push sender `pushSender`. Both are prepared as XMPP
    // addresses, so the domain (and the user part) compare as the server would.
    static bool isPushSender(const QString &from, const QString &pushSender);

    // The notification text of a message: its content as plain text.
    static QString DisposeData(const OfMessage &message);

    // The notification text of a burst of `count` messages.
    static QString burstText(int count);

    // Nothing is stored before `ready` is: the launch's set-up of the file, which may move a damaged file
    // aside and carry its rows over. The writer thread waits for it, never the UI thread.
    void storeAfter(std::shared_future<void> ready) { m_ready = std::move(ready); }

    // For tests: runs on the writer thread before each batch is written (a test holds the writer with it).
    void setBeforeWrite(std::function<void()> hook) { m_beforeWrite = std::move(hook); }
    // For tests: blocks until the batches handed to the writer are written and counted (their announcements
    // wait in the event queue).
    void waitForWriter() { m_writer.waitForDone(); }

private:
    struct Arrival {
        PushedMessage pushed;
        DeferredAck ack;
        quint64 accountSession = 0;
    };
    struct Landed {
        QList<OfMessage> stored;
        QList<quint64> accountSessions; // of each stored message
        UnreadCount::Reading unread;    // of the account of the last message, after the commit
    };

    void storeArrived();
    void acknowledgeStored();
    void handBack(const QList<DeferredAck> &acks);
    void announceStored(const Landed &landed);
    void showDueNotifications();
    void scheduleNotifications();
    void LoaclNotificationPush(const QString &body);

    DatabaseUtil m_database; // the service keeps no state: the writer thread works on a copy
    QPointer<XmppStream> m_stream;
    QList<Arrival> m_arrived; // read in this turn of the event loop, not yet handed to the writer
    std::function<void()> m_beforeWrite;
    std::shared_future<void> m_ready;
    quint64 m_accountSession = 1; // counts the logouts
    // Shared with the writer thread.
    struct Handoff {
        QMutex mutex;
        QList<DeferredAck> storedAcks; // of messages stored, not yet acknowledged
    };
    std::shared_ptr<Handoff> m_handoff = std::make_shared<Handoff>();
    PushNotificationQueue m_notifications;
    QElapsedTimer m_clock;
    QTimer m_notificationTimer;
    QThreadPool m_writer; // one thread: batches are written in the order they arrived
};
