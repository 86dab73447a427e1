/*
 * Each reading runs under one mutex shared by the process, so its sequence is drawn and its count
 * taken with no other reading in between.
 */
#include "UnreadCountReader.h"

#include "store/DatabaseUtil.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex readingMutex;
}

UnreadCount::Reading UnreadCountReader::read(DatabaseUtil &database, const QString &account) {
    const QMutexLocker lock(&readingMutex);
    UnreadCount::Reading reading;
    reading.account = account;
    reading.sequence = UnreadCount::takeSequence();
    reading.count = database.SearchuUreadMsgCount(account);
    return reading;
}
