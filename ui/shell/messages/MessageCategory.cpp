#include "MessageCategory.h"

#include "core/UnreadCount.h"
#include "platform/device/UserDefaults.h"
#include "store/DatabaseWorker.h"
#include "store/UnreadCountReader.h"

#include <QCoreApplication>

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

QString MessageCategory::unreadableText(DatabaseUtil::ReadResult result) {
    // Worded as the launch's alert about a held file is.
    return result == DatabaseUtil::ReadResult::Held
               ? QStringLiteral("数据文件正被其他程序占用,暂时无法读取消息")
               : QStringLiteral("暂时无法读取消息");
}

void MessageCategory::RefrechPushBadgeNumber() {
    const QString user = username();
    auto counting = DatabaseWorker::shared().run(
        [user](DatabaseUtil &database) { return UnreadCountReader::read(database, user); });
    // The count is the process's: it is kept when the screen that asked has gone, but only while it is the
    // newest of the account logged in.
    DatabaseWorker::then(counting, QCoreApplication::instance(),
                         [](const UnreadCount::Reading &reading) { UnreadCount::instance().apply(reading); });
}

void MessageCategory::change(std::function<void(DatabaseUtil &)> statements) {
    DatabaseWorker::shared().run(
        [statements = std::move(statements)](DatabaseUtil &database) { statements(database); });
}
