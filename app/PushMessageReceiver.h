#pragma once

#include "PushNotificationQueue.h"
#include "push/DeferredAck.h"
#include "push/XmppMessage.h"
#include "store/DatabaseUtil.h"
#include "store/OfMessage.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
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
// a message is either stored or still the server's to deliver, whatever ends the process or the connection. A
// message whose session ended before it was stored comes again on a later session and is not stored from the
// old one; nor is one the writer had not begun when the receiver goes. Everything else handed to the writer
// is stored before the receiver goes.
//
// Only messages from the configured push sender ([xmpp] pushSender: a bare JID, or a domain whose every
// address counts) whose body is a JSON object are taken; anything else is dropped unstored.
class PushMessageReceiver : public QObject {
    Q_OBJECT
public:
    // `database` is not owned; without one the receiver uses its own. The writer thread works on a copy.
    // `stream` delivers the messages (didReceiveMessage() is called while it emits them) and is told once
    // they are stored; without one nothing is acknowledged late.
    PushMessageReceiver(DatabaseUtil *database, XmppStream *stream, QObject *parent = nullptr);
    ~PushMessageReceiver() override;

    void didReceiveMessage(const XmppMessage &message);

    // Whether `from` (a full or bare JID) is the push sender `pushSender`. Both are prepared as XMPP
    // addresses, so the domain (and the user part) compare as the server would.
    static bool isPushSender(const QString &from, const QString &pushSender);

    // The notification text of a message: its content as plain text.
    static QString DisposeData(const OfMessage &message);

    // The notification text of a burst of `count` messages.
    static QString burstText(int count);

    // For tests: runs on the writer thread before each batch is written (a test holds the writer with it).
    void setBeforeWrite(std::function<void()> hook) { m_beforeWrite = std::move(hook); }

private:
    struct Arrival {
        OfMessage message;
        DeferredAck ack;
    };

    void storeArrived();
    void acknowledgeStored();
    void handBack(const QList<DeferredAck> &acks);
    void announceStored(const QList<OfMessage> &stored, int unreadCount);
    void showDueNotifications();
    void scheduleNotifications();
    void LoaclNotificationPush(const QString &body);
    DatabaseUtil *database();

    DatabaseUtil *m_database = nullptr;
    DatabaseUtil m_ownDatabase;
    QPointer<XmppStream> m_stream;
    QList<Arrival> m_arrived; // read in this turn of the event loop, not yet handed to the writer
    std::function<void()> m_beforeWrite;
    // Shared with the writer thread.
    struct Handoff {
        std::atomic<bool> going = false; // the receiver goes: no batch is begun any more
        QMutex mutex;
        QList<DeferredAck> storedAcks; // of messages stored, not yet acknowledged
    };
    std::shared_ptr<Handoff> m_handoff = std::make_shared<Handoff>();
    PushNotificationQueue m_notifications;
    QElapsedTimer m_clock;
    QTimer m_notificationTimer;
    QThreadPool m_writer; // one thread: batches are written in the order they arrived
};
