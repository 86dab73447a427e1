#pragma once

#include <QString>

// One row of the exchange centre: its title and the key of its value in the points record (empty for the
// computed money row).
struct QXIntegralCenterModel {
    QString title;
    QString keyOfIntegralDic;

    static QXIntegralCenterModel initWithTitle(const QString &title, const QString &key) {
        return {title, key};
    }
};
