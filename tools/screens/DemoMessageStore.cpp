/*
 * Writes the demo push messages into the local message database under the given account, and gives
 * the message list and detail scenes the inputs their previous screen would. fill inserts one row
 * per demo message and then stars the first row of one type by adding a favourite copy of it.
 * prepareScenes registers per-scene preparations on the renderer, keyed by scene identifier. Both
 * use the same back-end host, so the detail page address points at the same server the messages
 * came from.
 */
#include "DemoMessageStore.h"

#include "SceneRenderer.h"

#include "platform/screens/ViewController.h"
#include "store/DatabaseUtil.h"
#include "tools/devserver/DemoMessages.h"

#include <QDateTime>

void DemoMessageStore::fill(const QString &phone, const QString &backendHost) {
    DatabaseUtil database;
    // Every row is filed under the given phone as its username, so the store holds them for that
    // account only.
    const QList<DemoMessage> messages = DemoMessages::all(backendHost, QDateTime::currentDateTime());
    for (const DemoMessage &demo : messages) {
        OfMessage message;
        message.sender = demo.sender;
        message.msgtitle = demo.title;
        message.content = demo.content;
        message.stime = demo.stime;
        message.type = demo.type;
        message.username = phone;
        database.InsertMsg(message);
    }
    // The newest activity message starred, with its favourite copy.
    const QList<OfMessage> activity = database.SearchMsgWithType(2, phone);
    if (activity.isEmpty())
        return;
    // The copy starts as the found row with all of its fields, and only the fields set below
    // differ from the original.
    OfMessage copy = activity.first();
    database.UpdateMsgWithCollect(copy.keyid, 1, phone);
    // The copy's msgid is the stored row's keyid, which ties the favourite back to the row starred
    // just above.
    copy.msgid = copy.keyid;
    copy.type = 4;
    copy.iscollect = 1;
    copy.unread = 1; // starred from its list, which marked it read
    copy.username = phone;
    database.InsertMsg(copy);
}

void DemoMessageStore::prepareScenes(SceneRenderer &renderer, const QString &backendHost) {
    // Each preparation runs on a freshly instantiated scene before it is shown, so these
    // properties are set before the scene loads its data.
    renderer.setPreparation(QStringLiteral("MsgListViewController"), [](ViewController *scene) {
        scene->setProperty("type", qint64(2));
        scene->setTitle(QStringLiteral("活动消息"));
    });
    renderer.setPreparation(QStringLiteral("MsgDetailViewController"), [backendHost](ViewController *scene) {
        // The host is captured by value, so the lambda still holds it when the renderer calls it
        // later.
        scene->setProperty("webUrl", QStringLiteral("http://") + backendHost + DemoMessages::noticePath(2));
    });
}
