// A category of the message centre opened for the first time with 300 and with 30,000 unread messages: from
// the push of its list until every message is listed and the category is marked read (the unread count is
// down to the other categories' messages). A 1 ms heartbeat timer on the UI thread measures the longest stall
// (StallMeter); after each round, as long again, the worst gap of the list doing nothing. Each size runs
// several rounds, the category unread again before each; the medians are compared. Targets: the longest stall
// at 30,000 within 2x of 300, and each within the stall budget beyond the idle gap.

#include "bench/support/BenchReport.h"
#include "bench/support/StallMeter.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/UnreadCount.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationBarStyle.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhoneWindow.h"
#include "store/DatabaseUtil.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/messages/MsgListViewController.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int Few = 300;
constexpr int Many = 30000;
constexpr int OtherUnread = 10; // activity messages, left unread
constexpr double Target = 2.0;
const QString Phone = QStringLiteral("13800000001");

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// count unread points messages of the account, newest first by a time of their own, a few with a link; the
// activity messages beside them.
void storeMessages(int count) {
    DatabaseUtil database;
    database.execSql(QStringLiteral("delete from ofmessage"));
    database.execSql(
        QStringLiteral(
            "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
            "select '积分系统', '通知' || i, case i % 3 when 0 then '您扫码的第' || i || "
            "'盒产品已获积分<br>详见#url#www.example.cn/n/' || i || '#/url#。' else '第' || i || '条消息' "
            "end, "
            "'2026-' || substr('0' || (1 + i / 3000), -2) || '-' || substr('0' || (1 + i / 110 % 28), -2) || "
            "' ' || substr('0' || (i / 60 % 24), -2) || ':' || substr('0' || (i % 60), -2) || ':00', "
            "case when i < %2 then 1 else 2 end, 0, 0, 0, '%3' from n")
            .arg(count + OtherUnread - 1)
            .arg(count)
            .arg(Phone));
}

} // namespace

int main(int argc, char **argv) {
    prepareShellBeforeApplication();
    QApplication app(argc, argv);
    BenchReport report("bench_messages");
    QTemporaryDir data;
    AppPaths::setDataFolder(data.path());
    AppPaths::ensureCreated();
    AppConfig config = AppConfig::builtIn();
    config.launchPauseMs = 0;
    AppConfig::setCurrent(config);
    AppState::reset();
    Clock::setScale(0.0);
    NavigationBarStyle::apply();
    UserDefaults::standard().setValue(QStringLiteral("username"), Phone);
    DatabaseUtil().initDB();
    PhoneWindow window;
    window.setRootController(new NavigationController);
    window.show();
    NavigationController *navigation = window.rootNavigationController();
    navigation->setViewControllers({new ViewController}, false);
    settle();

    StallMeter meter;
    const int sizes[2] = {Few, Many};
    std::vector<double> stalls[2];
    std::vector<double> idle;
    bool allRead = true;
    for (int size = 0; size < 2; ++size) {
        storeMessages(sizes[size]);
        for (int round = 0; round < Rounds; ++round) {
            DatabaseUtil().execSql(QStringLiteral("update ofmessage set unread = 0"));
            UnreadCount::instance().beginSession(Phone); // 0 until the list's recount lands
            settle();
            meter.start();
            auto *list = new MsgListViewController;
            list->setType(1);
            navigation->pushViewController(list, false);
            const bool read = StallMeter::waitUntil(
                [&] {
                    return list->msglistArray().size() == sizes[size] &&
                           UnreadCount::instance().count() == OtherUnread;
                },
                120000);
            settle();
            stalls[size].push_back(meter.stopMs());
            idle.push_back(meter.idleMs(meter.lastRunMs()));
            allRead = allRead && read;
            std::printf("round %d: first open of %d unread, longest stall %.1f ms\n", round + 1, sizes[size],
                        stalls[size].back());
            std::fflush(stdout);
            navigation->popToRootViewController(false);
            settle();
        }
    }
    allRead = allRead && DatabaseUtil().SearchuUreadMsgCount(Phone) == OtherUnread;

    const double few = BenchReport::median(stalls[0]);
    const double many = BenchReport::median(stalls[1]);
    report.figure("category first open, longest stall, 300 unread", few, "ms");
    report.figure("category first open, longest stall, 30,000 unread", many, "ms");
    report.atMost("category first open, 30,000 vs 300 unread", few > 0 ? many / few : -1, "x", Target);
    const double idleMs = BenchReport::median(idle);
    report.figure("category list idle, worst gap", idleMs, "ms");
    report.stallVsIdle("category first open vs idle gap, 300 unread", few, idleMs);
    report.stallVsIdle("category first open vs idle gap, 30,000 unread", many, idleMs);
    report.check("every message listed and marked read", allRead);
    return report.finish();
}
