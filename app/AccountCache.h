#pragma once

#include <QStringList>

// What the user defaults keep of one account beyond its session keys: the balances the points screens
// last read. They belong to the account that read them, so a login and a logout drop them; the next
// account's screens fill them anew.
class AccountCache {
public:
    static QStringList keys(); // "baseDpIntegral", "baseIntegral", "banlance"
    static void clear();
};
