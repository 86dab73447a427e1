#pragma once

#include <QString>

// One scanned pack code and whether the back end has accepted it.
class CodeRecord {
public:
    int uid = 0; // the row's Id
    QString userId;
    QString barCode;
    QString terminalCode;
    int state = 0; // 0 not yet accepted by the back end, 1 accepted
    QString time;  // scan date, "yyyy-MM-dd"
};
