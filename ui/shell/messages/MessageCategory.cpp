#include "MessageCategory.h"

#include "core/AppState.h"
#include "platform/device/LocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "store/DatabaseUtil.h"

#include <algorithm>

namespace {

struct Category {
    const char *name;
    const char *icon;
};

const Category Categories[] = {
    {"积分消息", "jifenxiaoxi.png"},
    {"活动消息", "huodongxiaoxi.png"},
    {"其他消息", "qitaxiaoxi.png"},
    {"收藏夹", "shoucangjia.png"},
};

} // namespace

QString MessageCategory::name(qint64 type) {
    return isCategory(type) ? QString::fromUtf8(Categories[type - 1].name) : QString();
}

QString MessageCategory::icon(qint64 type) {
    return isCategory(type) ? QStringLiteral(":/images/messages/") + QLatin1String(Categories[type - 1].icon)
                            : QString();
}

QString MessageCategory::username() {
    return UserDefaults::standard().value(QStringLiteral("username")).toString();
}

void MessageCategory::RefrechPushBadgeNumber(DatabaseUtil &database) {
    const int count = std::max(0, database.SearchuUreadMsgCount(username()));
    AppState::instance().unreadMessageCount = count;
    LocalNotifier::instance().setBadgeNumber(count);
}
