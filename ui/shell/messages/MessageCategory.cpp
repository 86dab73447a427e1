#include "MessageCategory.h"

#include "core/AppState.h"
#include "platform/device/LocalNotifier.h"
#include "platform/device/UserDefaults.h"
#include "store/DatabaseWorker.h"

#include <QCoreApplication>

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

void MessageCategory::RefrechPushBadgeNumber() {
    const QString user = username();
    auto counting = DatabaseWorker::shared().run(
        [user](DatabaseUtil &database) { return std::max(0, database.SearchuUreadMsgCount(user)); });
    // The count is the process's: it is kept when the screen that asked has gone.
    DatabaseWorker::then(counting, QCoreApplication::instance(), [](int count) {
        AppState::instance().unreadMessageCount = count;
        LocalNotifier::instance().setBadgeNumber(count);
    });
}

void MessageCategory::change(std::function<void(DatabaseUtil &)> statements) {
    DatabaseWorker::shared().run(
        [statements = std::move(statements)](DatabaseUtil &database) { statements(database); });
}
