#pragma once

#include "store/DatabaseUtil.h"

#include <QString>

#include <functional>

// The four message categories by message type (1 points, 2 activity, 3 other, 4 favourites), and what the
// message screens share about the logged-in account's messages.
class MessageCategory {
public:
    static constexpr qint64 Favourites = 4;

    static bool isCategory(qint64 type) { return type >= 1 && type <= 4; }
    // Empty for a type outside 1 to 4.
    static QString name(qint64 type);
    static QString icon(qint64 type); // resource path

    // The "username" of the session: every message operation is scoped to it.
    static QString username();
    // What a message screen says where messages that could not be read would be.
    static QString unreadableText(DatabaseUtil::ReadResult result);

    // Recounts the unread messages of types 1 to 3 on the database thread into the process-wide count
    // (UnreadCount, which the application badge shows); a count that cannot be read changes nothing.
    static void RefrechPushBadgeNumber();
    // A change of the account's messages, made on the database thread after the calls made before it.
    static void change(std::function<void(DatabaseUtil &)> statements);
};
