#pragma once

#include "core/UnreadCount.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/ViewController.h"
#include "store/DatabaseUtil.h"
#include "store/OfMessage.h"
#include "tests/support/app/DatabaseSettle.h"

#include <QString>

// The logged-in account of the message screen tests, and messages stored as the push link stores them.
namespace MessageFixture {

inline const QString Phone = QStringLiteral("13800000001");
inline const QString OtherPhone = QStringLiteral("13800000002");

inline void logIn(const QString &phone = Phone) {
    UserDefaults::resetStandard();
    UserDefaults::standard().setValue(QStringLiteral("username"), phone);
    UnreadCount::instance().beginSession(phone);
    DatabaseUtil().initDB();
}

// Stores a message and returns its row Id.
inline int store(qint64 type, const QString &content, const QString &stime,
                 const QString &sender = QStringLiteral("积分系统"), const QString &username = Phone) {
    OfMessage message;
    message.sender = sender;
    message.msgtitle = QStringLiteral("通知");
    message.content = content;
    message.stime = stime;
    message.type = type;
    message.username = username;
    DatabaseUtil database;
    database.InsertMsg(message);
    const QList<OfMessage> stored = database.SearchMsgWithType(type, username);
    int newest = 0;
    for (const OfMessage &row : stored)
        newest = std::max(newest, row.keyid);
    return newest;
}

// What the file holds once the changes the screens made so far have been written.
inline QList<OfMessage> messages(qint64 type, const QString &username = Phone) {
    settleDatabase();
    return DatabaseUtil().SearchMsgWithType(type, username);
}

inline OfMessage byId(int keyid, qint64 type) {
    for (const OfMessage &message : messages(type))
        if (message.keyid == keyid)
            return message;
    return {};
}

// Stands in for a screen another screen opens; keeps what it was handed.
class StandInScreen : public ViewController {
    Q_OBJECT
    Q_PROPERTY(qint64 type MEMBER type)
    Q_PROPERTY(QString webUrl MEMBER webUrl)
public:
    qint64 type = 0;
    QString webUrl;
};

} // namespace MessageFixture
