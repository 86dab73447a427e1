#include "PushMessageReceiver.h"

#include "core/AppConfig.h"
#include "core/AppState.h"
#include "platform/device/LocalNotifier.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "push/MessageMarkup.h"
#include "push/PushBody.h"

#include <QDebug>

#include <gloox/jid.h>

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
    qInfo().noquote() << QStringLiteral("message=%1").arg(message.body);
    if (!isPushSender(message.from, AppConfig::current().pushSender)) {
        qWarning("xmpp: a message from an address other than the push sender was dropped");
        return;
    }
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

    // A count that cannot be read is no count: 0, never -1.
    const int count = std::max(0, database()->SearchuUreadMsgCount(stored.username));
    AppState::instance().unreadMessageCount = count;

    LoaclNotificationPush(stored);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ReceiveMsg"), QString::number(count));
    center.post(QStringLiteral("ReloadMsg"));
}

QString PushMessageReceiver::DisposeData(const OfMessage &message) {
    return MessageMarkup::DisposeData(message.content);
}

void PushMessageReceiver::LoaclNotificationPush(const OfMessage &message) {
    LocalNotifier::instance().scheduleNotification(
        DisposeData(message), AppState::instance().unreadMessageCount, NotificationDelayMs);
}
