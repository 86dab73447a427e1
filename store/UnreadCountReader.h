#pragma once

#include "core/UnreadCount.h"

class DatabaseUtil;

// Counts an account's unread messages (types 1 to 3) as a reading of UnreadCount. Readings are taken one at a
// time, whatever thread takes them, each with the next sequence: a reading with a later sequence began after
// the earlier one had ended, so it has seen every change that one saw.
class UnreadCountReader {
public:
    static UnreadCount::Reading read(DatabaseUtil &database, const QString &account);
};
