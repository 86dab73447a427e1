#include "PushMessageReceiver.h"

#include "core/AppConfig.h"
#include "core/AppState.h"
#include "core/LogText.h"
#include "platform/device/LocalNotifier.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "push/MessageMarkup.h"
#include "push/PushBody.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <gloox/jid.h>

#include <utility>

namespace {
const int NotificationDelayMs = 1000;
}

PushMessageReceiver::PushMessageReceiver(DatabaseUtil *database, QObject *parent)
    : QObject(parent)
    , m_database(database) {}

DatabaseUtil *PushMessageReceiver::database() {
    return m_database ? m_database : &m_ownDatabase;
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
    database()->InsertMsg(stored);

    // The messages of one burst (all that the stream delivers before the event loop turns) are counted and
    // announced together: a flood of pushes costs one count, one badge and one reload, not one each.
    m_burst.append(stored);
    if (m_burst.size() == 1)
        QTimer::singleShot(0, this, &PushMessageReceiver::announceBurst);
}

void PushMessageReceiver::announceBurst() {
    const QList<OfMessage> burst = std::exchange(m_burst, {});
    if (burst.isEmpty())
        return;
    // A count that cannot be read is no count: 0, never -1.
    const int count = std::max(0, database()->SearchuUreadMsgCount(burst.last().username));
    AppState::instance().unreadMessageCount = count;

    for (const OfMessage &message : burst)
        LoaclNotificationPush(message);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ReceiveMsg"), QString::number(count));
    center.post(QStringLiteral("ReloadMsg"));
}

QString PushMessageReceiver::DisposeData(const OfMessage &message) {
    return MessageMarkup::DisposeData(message.content);
}

void PushMessageReceiver::LoaclNotificationPush(const OfMessage &message) {
    LocalNotifier::Notification notification;
    notification.body = DisposeData(message);
    // Looked up in the application's translations, with the text itself as its key.
    notification.alertAction = QCoreApplication::translate("LocalNotification", "查看你的未读消息");
    notification.defaultSound = true;
    notification.badge = AppState::instance().unreadMessageCount;
    LocalNotifier::instance().scheduleNotification(notification, NotificationDelayMs);
}
