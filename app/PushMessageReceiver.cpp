#include "PushMessageReceiver.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/LogText.h"
#include "platform/device/LocalNotifier.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "push/MessageMarkup.h"
#include "push/PushBody.h"
#include "push/XmppStream.h"
#include "store/UnreadCountReader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

#include <gloox/jid.h>
#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {
const int NotificationDelayMs = 1000;
}

PushMessageReceiver::PushMessageReceiver(DatabaseUtil *database, XmppStream *stream, QObject *parent)
    : QObject(parent)
    , m_stream(stream) {
    if (database)
        m_database = *database;
    m_writer.setMaxThreadCount(1);
    m_clock.start();
    m_notificationTimer.setSingleShot(true);
    connect(&m_notificationTimer, &QTimer::timeout, this, &PushMessageReceiver::showDueNotifications);
}

// Everything the stream delivered is written before the receiver goes, also what this turn of the event loop
// brought (a server without stream management, or a push that came before it was on, would not deliver it
// again); what is written is acknowledged while the stream is still there.
PushMessageReceiver::~PushMessageReceiver() {
    storeArrived();
    m_writer.waitForDone();
    acknowledgeStored();
}

bool PushMessageReceiver::isPushSender(const QString &from, const QString &pushSender) {
    if (from.isEmpty() || pushSender.isEmpty())
        return false;
    const gloox::JID sender(from.toStdString());
    const gloox::JID accepted(pushSender.toStdString());
    if (!sender || !accepted || accepted.server().empty())
        return false;
    if (accepted.username().empty())
        return sender.server() == accepted.server();
    return sender.bare() == accepted.bare();
}

void PushMessageReceiver::didReceiveMessage(const XmppMessage &message) {
    if (!isPushSender(message.from, AppConfig::current().pushSender)) {
        // The sender only, never the text: a wrong push-sender setting shows in the log.
        const gloox::JID sender(message.from.toStdString());
        qWarning().noquote() << QStringLiteral("xmpp: a message from %1 was dropped: not the push sender")
                                    .arg(sender ? LogText::outside(QString::fromStdString(sender.full()))
                                                : QStringLiteral("an unreadable address"));
        return;
    }
    // Logged once the sender is known, bounded and escaped: anyone else could flood the log or forge lines.
    qInfo().noquote() << QStringLiteral("message=%1").arg(LogText::outside(message.body));
    if (!message.hasBody)
        return;
    const std::optional<PushBody> body = PushBody::fromJson(message.body);
    if (!body)
        return;
    if (body->title.isEmpty() && body->content.isEmpty()) {
        qWarning().noquote() << QStringLiteral("xmpp: a push without a title or content was dropped: %1")
                                    .arg(LogText::outside(message.body));
        return;
    }

    OfMessage stored;
    stored.sender = body->sender;
    stored.msgtitle = body->title;
    stored.content = body->content;
    stored.stime = body->stime;
    stored.type = body->type;
    stored.unread = 0;
    stored.iscollect = 0;
    stored.msgid = 0;
    stored.username = UserDefaults::standard().value(QStringLiteral("username")).toString();

    // The messages of one burst (all that the stream delivers before the event loop turns) are stored in
    // one transaction, then counted and announced together: a flood of pushes costs one write, one count,
    // one badge and one reload, not one each.
    // Acknowledged to the server once stored.
    m_arrived.append({{stored, identityOf(message, stored)},
                      m_stream ? m_stream->deferAcknowledgement() : DeferredAck(),
                      m_accountSession});
    if (m_arrived.size() == 1)
        QTimer::singleShot(0, this, &PushMessageReceiver::storeArrived);
}

void PushMessageReceiver::endAccountSession() {
    ++m_accountSession;
    m_notifications.clear();
    m_notificationTimer.stop();
}

QString PushMessageReceiver::identityOf(const XmppMessage &message, const OfMessage &stored) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Each part with its length: no two different sets of parts read alike.
    const auto add = [&digest](const QString &part) {
        const QByteArray utf8 = part.toUtf8();
        digest.addData(QByteArray::number(utf8.size()) + ':');
        digest.addData(utf8);
    };
    const gloox::JID from(message.from.toStdString());
    add(QString::fromStdString(from.bare()));
    add(message.id);
    add(stored.sender);
    add(stored.stime);
    add(QString::number(stored.type));
    add(stored.msgtitle);
    add(stored.content);
    return QString::fromLatin1(digest.result().toHex());
}

void PushMessageReceiver::storeArrived() {
    QList<Arrival> arrived = std::exchange(m_arrived, {});
    if (arrived.isEmpty())
        return;
    // Writing waits for the disk (tens of milliseconds on a busy one, longer while another program holds the
    // file): the writer thread does it and hands the stored batch and the new count back to this thread.
    m_writer.start([this, arrived = std::move(arrived), storage = m_database, beforeWrite = m_beforeWrite,
                    ready = m_ready, handoff = m_handoff]() mutable {
        if (ready.valid())
            ready.wait();
        if (beforeWrite)
            beforeWrite();
        QList<PushedMessage> pushed;
        QList<DeferredAck> acks;
        for (const Arrival &arrival : std::as_const(arrived)) {
            pushed.append(arrival.pushed);
            if (!arrival.ack.isNull())
                acks.append(arrival.ack);
        }
        // Also the pushes of a session that ended meanwhile: the server delivers them again, and then they
        // are known.
        QList<int> written;
        const int rc = storage.InsertPushedMsgs(pushed, &written);
        if (rc != SQLITE_OK && !acks.isEmpty()) {
            // Not stored (the database logged why): the server keeps them and delivers them again.
            QMetaObject::invokeMethod(
                this, [this, acks] { handBack(acks); }, Qt::QueuedConnection);
            return;
        }
        if (rc != SQLITE_OK) {
            // Without stream management a failed write is only logged; the count and the notifications
            // follow.
            written.clear();
            for (int i = 0; i < pushed.size(); ++i)
                written.append(i);
        }
        if (!acks.isEmpty()) {
            // Told before anything else: a process that ends between the commit and the acknowledgement gets
            // the batch again at the next sign-in, and skips it then.
            {
                const QMutexLocker lock(&handoff->mutex);
                handoff->storedAcks += acks;
            }
            QMetaObject::invokeMethod(this, &PushMessageReceiver::acknowledgeStored, Qt::QueuedConnection);
        }
        if (written.isEmpty())
            return; // every one had been stored before
        Landed landed;
        for (const int i : std::as_const(written)) {
            landed.stored.append(arrived[i].pushed.message);
            landed.accountSessions.append(arrived[i].accountSession);
        }
        landed.unread = UnreadCountReader::read(storage, landed.stored.last().username);
        QMetaObject::invokeMethod(
            this, [this, landed] { announceStored(landed); }, Qt::QueuedConnection);
    });
}

// Also called as the receiver goes: a batch stored meanwhile is acknowledged, not delivered again.
void PushMessageReceiver::acknowledgeStored() {
    QList<DeferredAck> acks;
    {
        const QMutexLocker lock(&m_handoff->mutex);
        acks = std::exchange(m_handoff->storedAcks, {});
    }
    if (m_stream && !acks.isEmpty())
        m_stream->acknowledge(acks);
}

void PushMessageReceiver::handBack(const QList<DeferredAck> &acks) {
    qWarning().noquote() << QStringLiteral(
                                "xmpp: %1 pushes could not be stored; the server delivers them again")
                                .arg(acks.size());
    if (m_stream)
        m_stream->handBack(acks);
}

void PushMessageReceiver::announceStored(const Landed &landed) {
    UnreadCount &unread = UnreadCount::instance();
    unread.apply(landed.unread);
    // Announced only what came for the account that is logged in now, in this session of it.
    const QString account = UserDefaults::standard().value(QStringLiteral("username")).toString();
    QList<OfMessage> stored;
    for (qsizetype i = 0; i < landed.stored.size(); ++i) {
        if (landed.stored[i].username == account && landed.accountSessions[i] == m_accountSession)
            stored.append(landed.stored[i]);
    }
    if (stored.isEmpty())
        return;
    const int unreadCount = unread.count();
    m_notifications.setDelayMs(Clock::scaled(NotificationDelayMs));
    m_notifications.add(stored, m_clock.elapsed());
    scheduleNotifications();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ReceiveMsg"), QString::number(unreadCount));
    center.post(QStringLiteral("ReloadMsg"));
}

void PushMessageReceiver::showDueNotifications() {
    for (const PushNotificationQueue::Notice &notice : m_notifications.takeDue(m_clock.elapsed()))
        LoaclNotificationPush(notice.burstCount > 0 ? burstText(notice.burstCount)
                                                    : DisposeData(notice.message));
    scheduleNotifications();
}

void PushMessageReceiver::scheduleNotifications() {
    const qint64 due = m_notifications.nextDueMs();
    if (due < 0)
        m_notificationTimer.stop();
    else
        m_notificationTimer.start(
            int(std::clamp<qint64>(due - m_clock.elapsed(), 0, m_notifications.delayMs())));
}

QString PushMessageReceiver::DisposeData(const OfMessage &message) {
    return MessageMarkup::DisposeData(message.content);
}

QString PushMessageReceiver::burstText(int count) {
    return QStringLiteral("收到%1条新消息").arg(count);
}

// Shown at once: the message's second has passed while it was held.
void PushMessageReceiver::LoaclNotificationPush(const QString &body) {
    LocalNotifier::Notification notification;
    notification.body = body;
    // Looked up in the application's translations, with the text itself as its key.
    notification.alertAction = QCoreApplication::translate("LocalNotification", "查看你的未读消息");
    notification.defaultSound = true;
    notification.badge = UnreadCount::instance().count();
    LocalNotifier::instance().scheduleNotification(notification, 0);
}
