#pragma once

#include <QString>

// A pushed message, or a favourite copy of one (type 4).
class OfMessage {
public:
    int keyid = 0; // the row's Id
    QString sender;
    QString msgtitle;
    QString content;
    QString stime;
    qint64 type = 0;      // 1 points, 2 activity, 3 other, 4 favourite copy
    qint64 unread = 0;    // 0 not yet read, 1 read
    qint64 iscollect = 0; // 1 starred
    qint64 msgid = 0;     // for a favourite copy the Id of the message it copies, else 0
    QString username;     // login phone number of the receiving account; not read back from the file
    QString msgurl;
};
