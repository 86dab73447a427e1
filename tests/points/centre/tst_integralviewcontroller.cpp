/*
 * Exercises IntegralViewController in a launched app talking to a fake backend. Each test starts
 * through open(), which begins a session with userId 7, a userType derived from isPer and a type
 * from kind, stubs every path the screen asks, and makes the screen the root. Tabs are switched
 * through IntegralTabbarItemAction with tags 100 to 103: overview, exchange details, points
 * details and rules. The tests check which person or terminal paths are asked and with which
 * fields, paging and load-more rows, HUD texts and durations, the terminal panel's rows, order
 * actions on exchange rows, and rule searches. init fixes the clock so the default exchange range
 * is predictable, and cleanup stops the fixture and restores the clock.
 */
#include "core/Clock.h"
#include "platform/device/NotificationCenter.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/Storyboard.h"
#include "tests/points/PointsScreenFixture.h"
#include "ui/points/centre/ExchangeDetailCell.h"
#include "ui/points/centre/ExchangeDetailList.h"
#include "ui/points/centre/IntegralViewController.h"
#include "ui/points/centre/PointsDetailCell.h"
#include "ui/points/centre/TerminalIntegralPanel.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/rules/RuleList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Every field is a string. cashId, orderCode and the wxState text follow from id, so id 15 gives
// C15 and DH15, and its state line ends in that id.
QJsonObject exchangeRecord(int id, int state) {
    return {{"id", QString::number(id)},
            {"cashId", QString("C%1").arg(id)},
            {"orderCode", QString("DH%1").arg(id)},
            {"freezeAll", "500"},
            {"logContent", "兑换时间：2016-05-10 10:00:00,订单编号：DH1,兑换积分：500"},
            {"cash", "5.00"},
            {"dftof", "0.01"},
            {"state", QString::number(state)},
            {"wxState", QString("备注%1").arg(id)}};
}

// A one-page reply of the given records.
FakeBackend::Handler exchangeList(const QJsonArray &records) {
    // Captures the records by value, so the handler outlives the caller's array; every request
    // gets the same single page, with totalPage 1.
    return [records](const RecordedRequest &) {
        return BackendReply::json(QJsonObject{{"dataList", records}, {"totalPage", 1}});
    };
}

// Exchanges without "id", told apart only by their order codes and contents.
QJsonArray exchangesWithoutIds(const QStringList &states) {
    // In each record the orderCode field stays DH<row>, from exchangeRecord. The logContent's
    // repeated %1 is filled twice with row + 1, and %2 with 100*(row + 1); row 2 gives day 03, DH3
    // and 300.
    QJsonArray records;
    for (int row = 0; row < states.size(); ++row) {
        QJsonObject record = exchangeRecord(row, 0);
        record.remove("id");
        record["state"] = states.at(row);
        record["logContent"] = QString("兑换时间：2016-05-0%1 10:00:00,订单编号：DH%1,兑换积分：%2")
                                   .arg(row + 1)
                                   .arg(100 * (row + 1));
        records.append(record);
    }
    return records;
}

BackendReply exchangePage(const RecordedRequest &request) {
    // An absent currentPage reads as 0, which would give negative ids.
    const int page = request.fields.value("currentPage").toString().toInt();
    QJsonArray list;
    // Ten records per page with ids that continue across pages: page 2 holds ids 10 to 19. States
    // alternate 0, 1 by index, so even rows offer a cancel and odd rows a receipt.
    for (int index = 0; index < 10; ++index)
        list.append(exchangeRecord((page - 1) * 10 + index, index % 2));
    return BackendReply::json(QJsonObject{{"dataList", list}, {"totalPage", 3}});
}

} // namespace

class TestIntegralViewController : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Fixes now at five past midnight on one day; the default exchange range is computed from
        // it.
        Clock::setNowFunction([] { return QDateTime(QDate(2016, 5, 10), QTime(0, 5)); });
    }
    void cleanup() {
        m_fixture.stop();
        // An empty function restores the real clock for the next test.
        Clock::setNowFunction({});
    }

    // "1abc" counts as the person path just as "1" does; "0", a missing value, "x" and "2" all
    // choose the terminal path.
    void isPerChoosesThePath_data() {
        QTest::addColumn<QString>("isPer");
        QTest::addColumn<bool>("person");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("x") << "x" << false;
        QTest::newRow("2, a terminal account") << "2" << false;
        QTest::newRow("1abc") << "1abc" << true;
    }
    void isPerChoosesThePath() {
        QFETCH(QString, isPer);
        QFETCH(bool, person);
        // The kind is "1" in every row; only isPer varies.
        IntegralViewController *screen = open("1", isPer);
        QCOMPARE(screen->isPersonPath(), person);
        QCOMPARE(screen->integralCenterVC() != nullptr, person);
        QCOMPARE(screen->integralView() != nullptr, !person);
        const QString path = person ? "/mt/person/getIntegralIOS" : "/mt/shop/getIntegralIOS";
        // The overview request sends only userId, to the path chosen by isPer.
        QCOMPARE(m_fixture.waitForRequest(path).fields, QJsonObject({{"userId", "7"}}));
    }

    void terminalRowsAndChainButtonsByKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("leftSegue");
        QTest::addColumn<QString>("rightSegue");
        // Type 1 shows 8 rows and no chain buttons. Types 2 and 3 show 10 rows, and each names its
        // left button text and the segue each button performs.
        QTest::newRow("single drugstore") << "1" << 8 << ""
                                          << ""
                                          << "";
        QTest::newRow("chain headquarters") << "2" << 10 << "门店积分"
                                            << "doorDetail"
                                            << "doorIntegeDetail";
        QTest::newRow("chain store") << "3" << 10 << "积分归集"
                                     << "postInteger"
                                     << "masterIntegerDetail";
    }
    void terminalRowsAndChainButtonsByKind() {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        QFETCH(QString, left);
        QFETCH(QString, leftSegue);
        QFETCH(QString, rightSegue);
        QStringList segues;
        // Registers a probe scene for each segue name. Each scene appends its name and returns a
        // plain controller, so the order of performed segues can be compared.
        for (const QString segue : {"doorDetail", "doorIntegeDetail", "postInteger", "masterIntegerDetail"}) {
            Storyboard::main().registerSegue(segue, "probe-" + segue, SegueKind::Push);
            Storyboard::main().registerScene("probe-" + segue, [&segues, segue] {
                segues << segue;
                return new ViewController;
            });
        }
        IntegralViewController *screen = open(kind, "0");
        TerminalIntegralPanel *panel = screen->integralView();
        QCOMPARE(panel->captions().size(), rows);
        QTRY_COMPARE(panel->values().size(), rows);
        QCOMPARE(panel->postIntergerButton()->isVisible(), !left.isEmpty());
        QCOMPARE(panel->detailButton()->isVisible(), !left.isEmpty());
        if (left.isEmpty())
            return;
        QCOMPARE(panel->postIntergerButton()->text(), left);
        QCOMPARE(panel->detailButton()->text(), QString("归集明细"));
        panel->postIntergerButton()->click();
        QTRY_COMPARE(segues, QStringList{leftSegue});
        // Pops the probe screen without animation and settles, so the second button is tapped on
        // the integral screen again.
        m_fixture.harness().navigationController()->popViewController(false);
        AppHarness::settle(400);
        // The right button is reached through the screen's own action, which must pick the segue
        // that goes with the type.
        screen->clickDetailButton();
        QTRY_COMPARE(segues, QStringList({leftSegue, rightSegue}));
    }

    // Every figure differs, so a row that reads another row's key shows.
    void terminalPanelShowsEveryFigureInItsRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("rows");
        // Type 1 rows leave out both collect figures; type 2 adds them after each group's exchange
        // total.
        QTest::newRow("single drugstore")
            << "1"
            << QStringList{"非单品积分:|101.10", "今日积分:|2.20", "累计积分:|3303.30", "累计兑换积分:|404",
                           "单品积分:|606.60",   "今日积分:|7.70", "累计积分:|8808.80", "累计兑换积分:|909"};
        QTest::newRow("chain headquarters")
            << "2" << QStringList{"非单品积分:|101.10",   "今日积分:|2.20",       "累计积分:|3303.30",
                                  "累计兑换积分:|404",    "累计归集积分:|505.50", "单品积分:|606.60",
                                  "今日积分:|7.70",       "累计积分:|8808.80",    "累计兑换积分:|909",
                                  "累计归集积分:|1010.10"};
    }
    void terminalPanelShowsEveryFigureInItsRow() {
        QFETCH(QString, kind);
        QFETCH(QStringList, rows);
        // Every figure differs, so a row reading another key shows a wrong number instead of an
        // equal one.
        const QJsonObject record{{"result", "success"},
                                 {"baseIntegral", "101.10"},
                                 {"todayIntegral", "2.20"},
                                 {"allIntegral", "3303.30"},
                                 {"convertAllIntegral", "404"},
                                 {"collectAllIntegral", "505.50"},
                                 {"baseDpIntegral", "606.60"},
                                 {"todayDpIntegral", "7.70"},
                                 {"allDpIntegral", "8808.80"},
                                 {"dpconvertAllIntegral", "909"},
                                 {"dpcollectAllIntegral", "1010.10"}};
        IntegralViewController *screen =
            open(kind, "0", [record](const RecordedRequest &) { return BackendReply::json(record); });
        // Compares the captions and figures as laid out by position, top to bottom.
        QTRY_COMPARE(panelRows(screen->integralView()), rows);
    }

    void overviewValuesRedrawWithoutStackingAndARefusalKeepsThem() {
        int replies = 0;
        // The first reply is an empty object. The second succeeds with one number, a null and an
        // empty string. Every later reply is refused.
        IntegralViewController *screen = open("2", "0", [&replies](const RecordedRequest &) {
            ++replies;
            if (replies == 1)
                return BackendReply::json(QJsonObject{});
            if (replies == 2)
                return BackendReply::json(QJsonObject{{"result", "success"},
                                                      {"baseIntegral", "100.50"},
                                                      {"todayIntegral", QJsonValue::Null},
                                                      {"allIntegral", ""}});
            return BackendReply::json(QJsonObject{{"result", "fail"}, {"msg", "系统繁忙"}});
        });
        TerminalIntegralPanel *panel = screen->integralView();
        QTRY_COMPARE(replies, 1);
        // With no figures in the reply, all ten values show 0.00.
        QTRY_COMPARE(panel->values(), QStringList(10, "0.00"));
        // The notification makes the screen ask the overview again.
        NotificationCenter::defaultCenter().post("refreshInteger");
        QTRY_COMPARE(panel->values().at(0), QString("100.50"));
        QCOMPARE(panel->values().size(), 10);
        // Ten captions, ten values and two group icons; a redraw that added labels instead of
        // replacing them would raise this count.
        QCOMPARE(panel->findChildren<QLabel *>().size(), 10 + 10 + 2); // names, values, group icons
        // Null and empty both show as 0.00.
        QCOMPARE(panel->values().at(1), QString("0.00"));
        QCOMPARE(panel->values().at(2), QString("0.00"));
        // baseIntegral is also stored in UserDefaults under the key "banlance".
        QCOMPARE(UserDefaults::standard().stringForKey("banlance"), QString("100.50"));
        NotificationCenter::defaultCenter().post("refreshInteger");
        QTRY_COMPARE(replies, 3);
        AppHarness::settle(50);
        // The refused third reply changes no figure.
        QCOMPARE(panel->values().at(0), QString("100.50"));
    }

    void tabsRecolourAndSwitchTheirLists() {
        IntegralViewController *screen = open("1", "1");
        // Ends on 100, so it returns to the overview. After each switch exactly one of the four
        // buttons is selected, and only 101 and 103 carry a right bar item.
        for (int tag : {101, 102, 103, 100}) {
            screen->IntegralTabbarItemAction(tag);
            int selected = 0;
            for (int other = 100; other <= 103; ++other)
                selected += screen->tabButton(other)->property("selected").toBool() ? 1 : 0;
            QCOMPARE(selected, 1);
            QVERIFY(screen->tabButton(tag)->property("selected").toBool());
            QCOMPARE(screen->navigationItem()->rightBarButtonItem() != nullptr, tag == 101 || tag == 103);
        }
    }

    // Each tab shows its own page under its own title, with its search item, behind the ordinary HUD.
    void tabSwitchShowsItsPage_data() {
        QTest::addColumn<QString>("isPer");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        // Eight rows: each of the four tags for person and for terminal. The rules path is the
        // same for both.
        for (const QString isPer : {"1", "0"}) {
            const bool person = isPer == "1";
            const QString who = person ? "person" : "terminal";
            QTest::addRow("%s, overview", qPrintable(who))
                << isPer << 100 << "积分中心"
                << (person ? "/mt/person/getIntegralIOS" : "/mt/shop/getIntegralIOS");
            QTest::addRow("%s, exchange details", qPrintable(who))
                << isPer << 101 << "兑换明细"
                << (person ? "/mt/person/getExpenditureDetailsIOS" : "/mt/shop/getExpenditureDetailsIOS");
            QTest::addRow("%s, points details", qPrintable(who))
                << isPer << 102 << "积分明细" << (person ? "/mt/api/sellerIOS" : "/mt/api/shopIOS");
            QTest::addRow("%s, rules", qPrintable(who)) << isPer << 103 << "积分规则"
                                                        << "/mt/getMSCPLP";
        }
    }
    void tabSwitchShowsItsPage() {
        QFETCH(QString, isPer);
        QFETCH(int, tag);
        QFETCH(QString, title);
        QFETCH(QString, path);
        IntegralViewController *screen = open("1", isPer);
        AppHarness::settle(100);
        // Counted after settling, so requests from opening the screen do not count toward this
        // switch.
        const int before = int(m_fixture.backend().requests(path).size());
        // Moves to another tab first, so the switch to tag always comes from a different tab: via
        // 102 for the overview, via 100 otherwise.
        screen->IntegralTabbarItemAction(tag == 100 ? 102 : 100);
        screen->IntegralTabbarItemAction(tag);
        // The loading HUD shows and blocks touches as soon as the tab is chosen.
        QCOMPARE(m_fixture.harness().hud().status, QString("加载中..."));
        QVERIFY(m_fixture.harness().hud().blocksTouches);
        QCOMPARE(screen->title(), title);
        QCOMPARE(screen->bgView()->isVisible(), tag == 100);
        QCOMPARE(screen->bg2View()->isVisible(), tag != 100);
        QCOMPARE(screen->exchangeList()->tableView()->isVisible(), tag == 101);
        QCOMPARE(screen->pointsTable()->isVisible(), tag == 102);
        QCOMPARE(screen->ruleList()->tableView()->isVisible(), tag == 103);
        QTRY_VERIFY(m_fixture.backend().requests(path).size() > before);
    }

    // The points details of a person and of a terminal come from their own paths, ten to a page.
    void pointsDetailsAskTheirPathsPages_data() {
        QTest::addColumn<QString>("isPer");
        QTest::addColumn<QString>("path");
        QTest::newRow("person") << "1"
                                << "/mt/api/sellerIOS";
        QTest::newRow("terminal") << "0"
                                  << "/mt/api/shopIOS";
    }
    void pointsDetailsAskTheirPathsPages() {
        QFETCH(QString, isPer);
        QFETCH(QString, path);
        IntegralViewController *screen = open("1", isPer);
        // totalPage 2 makes the first page show a load-more row.
        m_fixture.backend().setReply(
            path, BackendReply::json(QJsonObject{
                      {"dataList", QJsonArray{"积分变动：+2,扫码时间：2016-05-01", "积分变动：+5"}},
                      {"totalPage", 2}}));
        screen->IntegralTabbarItemAction(IntegralViewController::PointsTab);
        // Paging adds currentPage and showCount 10 to userId.
        QCOMPARE(m_fixture.waitForRequest(path).fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}, {"showCount", "10"}}));
        QTRY_COMPARE(screen->pointsTable()->rowCount(), 2);
        QVERIFY(screen->pointsTable()->isLoadMoreRowShown());
        emit screen->pointsTable()->loadMoreCell()->tapped();
        QCOMPARE(m_fixture.waitForRequest(path, 2).fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "2"}, {"showCount", "10"}}));
        // Tapping load-more asks page 2 and appends its two rows, giving four.
        QTRY_COMPARE(screen->pointsTable()->rowCount(), 4);
        // The path of the other account kind is never asked.
        QCOMPARE(m_fixture.backend().requests(isPer == "1" ? "/mt/api/shopIOS" : "/mt/api/sellerIOS").size(),
                 0);
    }

    void terminalExchangeDetailsAskTheShopPath() {
        IntegralViewController *screen = open("1", "0");
        m_fixture.backend().setHandler("/mt/shop/getExpenditureDetailsIOS", exchangePage);
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        // The default range runs from 00:00:01 three days back to 23:59:59 on the fixed day.
        QCOMPARE(m_fixture.waitForRequest("/mt/shop/getExpenditureDetailsIOS").fields,
                 QJsonObject({{"userId", "7"},
                              {"startTime", "2016-05-07 00:00:01"},
                              {"endTime", "2016-05-10 23:59:59"},
                              {"currentPage", "1"},
                              {"showCount", "10"}}));
        QTRY_COMPARE(screen->exchangeList()->tableView()->rowCount(), 10);
        QCOMPARE(m_fixture.backend().requests("/mt/person/getExpenditureDetailsIOS").size(), 0);
        // A terminal's row has no order action.
        auto *cell = qobject_cast<ExchangeDetailCell *>(screen->exchangeList()->tableView()->rowAt(0));
        QVERIFY(cell);
        // A terminal row has no action button, whatever its state.
        QCOMPARE(cell->actionButton(), nullptr);
    }

    void emptyDetailListsSayNoData_data() {
        QTest::addColumn<int>("tag");
        QTest::newRow("exchange details") << int(IntegralViewController::ExchangeTab);
        QTest::newRow("points details") << int(IntegralViewController::PointsTab);
    }
    void emptyDetailListsSayNoData() {
        QFETCH(int, tag);
        IntegralViewController *screen = open("1", "1");
        // An empty list with totalPage 0 must show the empty note, no load-more row and no HUD.
        const BackendReply empty =
            BackendReply::json(QJsonObject{{"dataList", QJsonArray()}, {"totalPage", 0}});
        m_fixture.backend().setReply("/mt/person/getExpenditureDetailsIOS", empty);
        m_fixture.backend().setReply("/mt/api/sellerIOS", empty);
        screen->IntegralTabbarItemAction(tag);
        PagedTableView *table = tag == IntegralViewController::ExchangeTab
                                    ? screen->exchangeList()->tableView()
                                    : screen->pointsTable();
        QTRY_VERIFY(table->isEmptyNoteVisible());
        QCOMPARE(table->emptyNote()->text(), QString("暂无数据"));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!table->isLoadMoreRowShown());
        QVERIFY(!m_fixture.harness().hud().showing);
    }

    void failuresShowTheirHudForTheirTime_data() {
        QTest::addColumn<QString>("isPer");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("seconds");
        QTest::newRow("terminal overview") << "0"
                                           << "/mt/shop/getIntegralIOS"
                                           << "网络异常,请重试!" << 2.0;
        QTest::newRow("person overview") << "1"
                                         << "/mt/person/getIntegralIOS"
                                         << "网络异常,请重试!" << 2.0;
        QTest::newRow("exchange details") << "1"
                                          << "/mt/person/getExpenditureDetailsIOS"
                                          << "网络异常,请重试!" << 2.0;
        QTest::newRow("points details") << "0"
                                        << "/mt/api/shopIOS"
                                        << "网络异常,请重试!" << 2.0;
        // The order action uses its own message and 1.5 seconds; every list failure uses 2
        // seconds.
        QTest::newRow("order action") << "1"
                                      << "/mt/api/cancelConvert"
                                      << "网络异常，请重新操作!" << 1.5;
    }
    void failuresShowTheirHudForTheirTime() {
        QFETCH(QString, isPer);
        QFETCH(QString, path);
        QFETCH(QString, status);
        QFETCH(double, seconds);
        IntegralViewController *screen = open("1", isPer);
        AppHarness::settle(100);
        // Waits for the opening loads' HUD to go, so the HUD checked below is the failure's.
        QTRY_VERIFY(!m_fixture.harness().hud().showing);
        if (path == "/mt/api/cancelConvert") {
            screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
            // Row 0 of exchangePage has state 0, so it offers a cancel.
            QTRY_COMPARE(screen->exchangeList()->tableView()->rowCount(), 10);
        }
        m_fixture.backend().setReply(path, BackendReply::raw(500, "down"));
        AppHarness::freezeClock();
        Clock::setScale(1.0); // the error HUD stays its full time, long enough to be seen
        // Snapshot of the exchange records, to show that a failed cancel changes no record.
        const QJsonArray before = screen->exchangeList()->paging()->records();
        if (path.contains("getIntegralIOS")) {
            screen->IntegralTabbarItemAction(IntegralViewController::OverviewTab);
        } else if (path == "/mt/api/cancelConvert") {
            auto *cell = qobject_cast<ExchangeDetailCell *>(screen->exchangeList()->tableView()->rowAt(0));
            QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
            // The cancel is sent only after the confirming alert's button is pressed.
            QVERIFY(m_fixture.harness().pressAlertButton("确定"));
        } else {
            screen->IntegralTabbarItemAction(path.contains("Expenditure")
                                                 ? IntegralViewController::ExchangeTab
                                                 : IntegralViewController::PointsTab);
        }
        QTRY_COMPARE(m_fixture.harness().hud().status, status);
        QCOMPARE(m_fixture.harness().hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(AppHarness::hudSeconds(), seconds);
        if (path == "/mt/api/cancelConvert")
            QCOMPARE(screen->exchangeList()->paging()->records(), before);
        // A failed reload keeps the terminal overview's figure "10" from open()'s first reply.
        if (path == "/mt/shop/getIntegralIOS")
            QCOMPARE(screen->integralView()->values().at(0), QString("10"));
    }

    void exchangeDetailsUseTheDefaultRangeThenThePickedOne() {
        IntegralViewController *screen = open("1", "1");
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        const RecordedRequest first = m_fixture.waitForRequest("/mt/person/getExpenditureDetailsIOS");
        QCOMPARE(first.fields, QJsonObject({{"userId", "7"},
                                            {"startTime", "2016-05-07 00:00:01"},
                                            {"endTime", "2016-05-10 23:59:59"},
                                            {"currentPage", "1"},
                                            {"showCount", "10"}}));
        ExchangeDetailList *list = screen->exchangeList();
        QTRY_COMPARE(list->tableView()->rowCount(), 10);

        screen->TimePickerAction();
        list->timePicker()->startfield()->setText("2016-01-01");
        list->timePicker()->endfield()->setText("2016-01-05");
        list->timePicker()->MakeSureAction();
        // The picked range empties the list at once, before its reply arrives.
        QCOMPARE(list->paging()->count(), 0); // emptied at once
        QCOMPARE(m_fixture.waitForRequest("/mt/person/getExpenditureDetailsIOS", 2)
                     .fields.value("startTime")
                     .toString(),
                 QString("2016-01-01 00:00:01"));
        QTRY_COMPARE(list->tableView()->rowCount(), 10);
        // Edited but not confirmed, so the next page must still use the confirmed range.
        list->timePicker()->startfield()->setText("2016-02-01"); // not confirmed
        emit list->tableView()->loadMoreCell()->tapped();
        const RecordedRequest more = m_fixture.waitForRequest("/mt/person/getExpenditureDetailsIOS", 3);
        QCOMPARE(more.fields.value("currentPage").toString(), QString("2"));
        QCOMPARE(more.fields.value("startTime").toString(), QString("2016-01-01 00:00:01"));
        // Page 2 keeps the confirmed range on both ends, each extended to the start and end of its
        // day.
        QCOMPARE(more.fields.value("endTime").toString(), QString("2016-01-05 23:59:59"));
        QTRY_COMPARE(list->tableView()->rowCount(), 20);

        // Leaving the tab and coming back drops the picked range, and the request uses the default
        // again.
        screen->IntegralTabbarItemAction(IntegralViewController::PointsTab);
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        QCOMPARE(m_fixture.waitForRequest("/mt/person/getExpenditureDetailsIOS", 4)
                     .fields.value("startTime")
                     .toString(),
                 QString("2016-05-07 00:00:01"));
    }

    void orderActionsAnswerByTheReply_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("stateAfter");
        QTest::addColumn<QString>("lineAfter");   // the row's state line once the reply is in
        QTest::addColumn<QString>("buttonAfter"); // the row's action button, empty for none
        // State 0 rows cancel and state 1 rows confirm receipt. Each row gives the reply's msg,
        // the alert shown after (empty for none), and the record's state, line and button once the
        // reply is in.
        QTest::newRow("cancel success") << 0 << "success"
                                        << "取消成功!"
                                        << "3"
                                        << "兑换已取消/"
                                        << "";
        QTest::newRow("cancel error") << 0 << "error"
                                      << "取消失败!"
                                      << "0"
                                      << "核审进行中/备注0"
                                      << "取消兑换";
        QTest::newRow("cancel refused") << 0 << "fail"
                                        << "订单无法取消!"
                                        << "0"
                                        << "核审进行中/备注0"
                                        << "取消兑换";
        QTest::newRow("receipt success") << 1 << "success"
                                         << ""
                                         << "4"
                                         << "交易已完成/"
                                         << "";
        QTest::newRow("receipt refused") << 1 << "fail"
                                         << ""
                                         << "1"
                                         << "核审已通过/备注1"
                                         << "确认收款";
    }
    void orderActionsAnswerByTheReply() {
        QFETCH(int, state);
        QFETCH(QString, msg);
        QFETCH(QString, alert);
        QFETCH(QString, stateAfter);
        QFETCH(QString, lineAfter);
        QFETCH(QString, buttonAfter);
        IntegralViewController *screen = open("1", "1");
        // The tapped row's index equals its state, because exchangePage gives row 0 state 0 and
        // row 1 state 1.
        const QString path = state == 0 ? "/mt/api/cancelConvert" : "/mt/api/confirmReceipt";
        m_fixture.backend().setReply(path, BackendReply::json(QJsonObject{{"msg", msg}}));
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        ExchangeDetailList *list = screen->exchangeList();
        QTRY_COMPARE(list->tableView()->rowCount(), 10);
        const QJsonArray before = list->paging()->records();
        auto *cell = qobject_cast<ExchangeDetailCell *>(list->tableView()->rowAt(state));
        QVERIFY(cell && cell->actionButton());
        QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
        QCOMPARE(m_fixture.alertText(), state == 0 ? QString("确定取消兑换吗?") : QString("确定收款吗?"));
        m_fixture.harness().pressAlertButton("确定");
        const RecordedRequest request = m_fixture.waitForRequest(path);
        // The fields come from the tapped record: cashId C<n>, logId its id, orderCode DH<n>, and
        // exAllIntegral from freezeAll.
        QCOMPARE(request.fields, QJsonObject({{"userId", "7"},
                                              {"cashId", QString("C%1").arg(state)},
                                              {"logId", QString::number(state)},
                                              {"orderCode", QString("DH%1").arg(state)},
                                              {"exAllIntegral", "500"}}));
        // Receipt rows show no alert afterwards, so the test settles instead of waiting for one.
        if (!alert.isEmpty())
            QTRY_COMPARE(m_fixture.alertText(), alert);
        else
            AppHarness::settle(200);
        // Only the tapped record's state changes; every other record stays equal to the snapshot.
        QTRY_COMPARE(list->paging()->records().at(state).toObject().value("state").toString(), stateAfter);
        for (int row = 0; row < before.size(); ++row) {
            if (row != state)
                QCOMPARE(list->paging()->records().at(row), before.at(row));
        }
        auto *redrawn = qobject_cast<ExchangeDetailCell *>(list->tableView()->rowAt(state));
        // The redrawn cell shows the new state line and the button that state offers, or none.
        QCOMPARE(redrawn->lineTexts().last(), lineAfter);
        QCOMPARE(redrawn->actionButton() ? redrawn->actionButton()->text() : QString(), buttonAfter);
        // One list request only: the action updates the row in place instead of reloading the
        // list.
        QCOMPARE(m_fixture.backend().requests("/mt/person/getExpenditureDetailsIOS").size(), 1);
    }

    void aPickedRangeThatFailsLeavesAnEmptyListThatSaysNothing() {
        IntegralViewController *screen = open("1", "1");
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        ExchangeDetailList *list = screen->exchangeList();
        QTRY_COMPARE(list->tableView()->rowCount(), 10);
        QVERIFY(list->tableView()->isLoadMoreRowShown());
        m_fixture.backend().setReply("/mt/person/getExpenditureDetailsIOS",
                                     BackendReply::json(QJsonObject(), 500));
        screen->TimePickerAction();
        list->timePicker()->startfield()->setText("2016-01-01");
        list->timePicker()->endfield()->setText("2016-01-05");
        list->timePicker()->MakeSureAction();
        QTRY_COMPARE(m_fixture.harness().hud().status, QString("网络异常,请重试!"));
        // After the failure the list stays empty, showing neither the load-more row nor the empty
        // note.
        QCOMPARE(list->tableView()->rowCount(), 0);
        QVERIFY(!list->tableView()->isLoadMoreRowShown()); // no "点击加载更多..." on the empty list
        QVERIFY(!list->tableView()->isEmptyNoteVisible()); // no "暂无数据" under the error HUD either
    }

    void aRowScrolledIntoSightActsOnItsOwnRecord() {
        IntegralViewController *screen = open("1", "1");
        m_fixture.backend().setReply("/mt/api/confirmReceipt",
                                     BackendReply::json(QJsonObject{{"msg", "fail"}}));
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        PagedTableView *table = screen->exchangeList()->tableView();
        QTRY_COMPARE(table->rowCount(), 10);
        emit table->loadMoreCell()->tapped();
        QTRY_COMPARE(table->rowCount(), 20);
        // Down to the second page: its rows reuse the cells the first page's rows left.
        table->verticalScrollBar()->setValue(15 * 80);
        QVERIFY(!table->rowAt(0));
        auto *cell = qobject_cast<ExchangeDetailCell *>(table->rowAt(15));
        QVERIFY(cell && cell->actionButton());
        // Row 15 is index 5 of page 2, odd, so its state is 1 and it offers a receipt. It must act
        // on its own record, C15, even if its cell once showed a first-page row.
        QCOMPARE(cell->lineTexts().last(), QString("核审已通过/备注15"));
        QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
        QCOMPARE(m_fixture.alertText(), QString("确定收款吗?"));
        m_fixture.harness().pressAlertButton("确定");
        QCOMPARE(m_fixture.waitForRequest("/mt/api/confirmReceipt").fields.value("cashId").toString(),
                 QString("C15"));
    }

    // The row and the tap read "state" alike, however the reply writes the number.
    void theTapAsksForWhatTheRowOffers_data() {
        // Each form of state, text with a decimal, a plain number or text with a trailing space,
        // must give the same button and question as the integer.
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("path");
        QTest::newRow("1.0 as text") << QJsonValue("1.0") << "确认收款"
                                     << "确定收款吗?"
                                     << "/mt/api/confirmReceipt";
        QTest::newRow("1 as number") << QJsonValue(1) << "确认收款"
                                     << "确定收款吗?"
                                     << "/mt/api/confirmReceipt";
        QTest::newRow("1 with a tail") << QJsonValue("1 ") << "确认收款"
                                       << "确定收款吗?"
                                       << "/mt/api/confirmReceipt";
        QTest::newRow("0.0 as text") << QJsonValue("0.0") << "取消兑换"
                                     << "确定取消兑换吗?"
                                     << "/mt/api/cancelConvert";
        QTest::newRow("0 as number") << QJsonValue(0.0) << "取消兑换"
                                     << "确定取消兑换吗?"
                                     << "/mt/api/cancelConvert";
    }
    void theTapAsksForWhatTheRowOffers() {
        QFETCH(QJsonValue, state);
        QFETCH(QString, button);
        QFETCH(QString, question);
        QFETCH(QString, path);
        IntegralViewController *screen = open("1", "1");
        QJsonObject record = exchangeRecord(42, 0);
        record["state"] = state;
        // One record with id 42, so logId must read 42.
        m_fixture.backend().setHandler("/mt/person/getExpenditureDetailsIOS", exchangeList({record}));
        // A "fail" reply, so the record keeps its state after the tap.
        m_fixture.backend().setReply(path, BackendReply::json(QJsonObject{{"msg", "fail"}}));
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        ExchangeDetailList *list = screen->exchangeList();
        QTRY_COMPARE(list->tableView()->rowCount(), 1);
        auto *cell = qobject_cast<ExchangeDetailCell *>(list->tableView()->rowAt(0));
        QVERIFY(cell->actionButton());
        QCOMPARE(cell->actionButton()->text(), button);
        QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
        QCOMPARE(m_fixture.alertText(), question);
        m_fixture.harness().pressAlertButton("确定");
        QCOMPARE(m_fixture.waitForRequest(path).fields.value("logId").toString(), QString("42"));
        // Exactly one action request across both paths: the tap asked only for what the row
        // offered.
        QCOMPARE(m_fixture.backend().requests("/mt/api/cancelConvert").size() +
                     m_fixture.backend().requests("/mt/api/confirmReceipt").size(),
                 1);
    }

    // The reply changes the row that was tapped; when the list was loaded anew before it came, the new
    // list stays as the back end sent it.
    void theReplyChangesTheTappedRow_data() {
        QTest::addColumn<bool>("reloadBeforeReply");
        QTest::newRow("same list") << false;
        QTest::newRow("list loaded anew with a row above") << true;
    }
    void theReplyChangesTheTappedRow() {
        QFETCH(bool, reloadBeforeReply);
        IntegralViewController *screen = open("1", "1");
        // Four records without ids; row 2 has state 0 and can be cancelled.
        const QJsonArray first = exchangesWithoutIds({"0", "1", "0", "2"});
        QJsonArray second = first;
        // The second list is the first with the state-4 record from the five-row list at its top,
        // so the tapped record moves from index 2 to 3.
        second.prepend(exchangesWithoutIds({"0", "0", "0", "0", "4"}).at(4));
        int lists = 0;
        m_fixture.backend().setHandler("/mt/person/getExpenditureDetailsIOS", [&](const RecordedRequest &) {
            // The first request gets first; every later request gets second.
            const QJsonArray records = ++lists == 1 ? first : second;
            return BackendReply::json(QJsonObject{{"dataList", records}, {"totalPage", 1}});
        });
        m_fixture.backend().setReply("/mt/api/cancelConvert",
                                     BackendReply::json(QJsonObject{{"msg", "success"}}).delayed(300));
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        ExchangeDetailList *list = screen->exchangeList();
        QTRY_COMPARE(list->tableView()->rowCount(), 4);
        auto *cell = qobject_cast<ExchangeDetailCell *>(list->tableView()->rowAt(2));
        QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
        m_fixture.harness().pressAlertButton("确定");
        // The cancel names the tapped record by orderCode DH2, since there is no id.
        QCOMPARE(m_fixture.waitForRequest("/mt/api/cancelConvert").fields.value("orderCode").toString(),
                 QString("DH2"));
        if (reloadBeforeReply) {
            screen->IntegralTabbarItemAction(IntegralViewController::PointsTab);
            screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
            QTRY_COMPARE(list->tableView()->rowCount(), 5);
        }
        QTRY_COMPARE(m_fixture.alertText(), QString("取消成功!"));
        AppHarness::settle(50);
        QJsonArray expected = reloadBeforeReply ? second : first;
        // In the same list the tapped record gets state "3" and loses wxState. After a reload the
        // list must equal second unchanged, so the reply does not touch whichever record now sits
        // at index 2.
        if (!reloadBeforeReply) {
            QJsonObject tapped = expected.at(2).toObject();
            tapped["state"] = "3";
            tapped.remove("wxState");
            expected[2] = tapped;
        }
        QCOMPARE(list->paging()->records(), expected);
    }

    // The centre's rules tab: its search, the search cleared by a tab switch, and its own messages.
    void rulesTabSearchesAndForgetsTheSearchOnATabSwitch() {
        IntegralViewController *screen = open("1", "1");
        // Each name is the searched name followed by the index, so an unsearched list begins with
        // "0".
        m_fixture.backend().setHandler("/mt/getMSCPLP", [](const RecordedRequest &request) {
            QJsonArray list;
            for (int index = 0; index < 10; ++index)
                list.append(QJsonObject{
                    {"productsName",
                     QString("%1%2").arg(request.fields.value("productsName").toString()).arg(index)},
                    {"sellerPoint", QString::number(index)}});
            // totalpage 2 keeps a load-more row, used at the end of the test.
            return BackendReply::json(QJsonObject{{"result", "success"}, {"obj", list}, {"totalpage", 2}});
        });
        screen->IntegralTabbarItemAction(IntegralViewController::RulesTab);
        RuleList *rules = screen->ruleList();
        QCOMPARE(m_fixture.waitForRequest("/mt/getMSCPLP").fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}}));
        QTRY_COMPARE(rules->tableView()->rowCount(), 10);
        screen->SearchRuleAction();
        QCOMPARE(rules->searchView()->isShow(), 0);
        QCOMPARE(rules->searchView()->titleLabel()->text(), QString("查询积分规则"));
        AppHarness::type(rules->searchView()->textfield2(), "阿莫西林");
        rules->searchView()->MakeSureAction();
        // A search asks page 1 again, with productsName added to the fields.
        QCOMPARE(m_fixture.waitForRequest("/mt/getMSCPLP", 2).fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}, {"productsName", "阿莫西林"}}));
        QTRY_VERIFY(!rules->paging()->isLoading());
        // A search leaves ruleWithParm set; the tab switch below clears it, and the next request
        // omits productsName.
        QVERIFY(rules->ruleWithParm());

        screen->IntegralTabbarItemAction(IntegralViewController::PointsTab);
        screen->IntegralTabbarItemAction(IntegralViewController::RulesTab);
        QCOMPARE(m_fixture.waitForRequest("/mt/getMSCPLP", 3).fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}}));
        QVERIFY(!rules->ruleWithParm());
        QTRY_COMPARE(rules->paging()->records().at(0).toObject().value("productsName").toString(),
                     QString("0"));
        emit rules->tableView()->loadMoreCell()->tapped();
        // Load-more after the switch asks page 2 without the search.
        QCOMPARE(m_fixture.waitForRequest("/mt/getMSCPLP", 4).fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "2"}}));
    }

    void rulesTabFailures_data() {
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // empty: nothing shows
        QTest::addColumn<double>("seconds");
        // A refused list shows its own message for 1.5 seconds. A refused search shows nothing at
        // all. A network failure shows the same message for 2 seconds either way.
        QTest::newRow("list refused") << false << 200 << "加载数据失败,请重试!" << 1.5;
        QTest::newRow("list network") << false << 500 << "网络异常,请重试!" << 2.0;
        QTest::newRow("search refused") << true << 200 << "" << 0.0;
        QTest::newRow("search network") << true << 500 << "网络异常,请重试!" << 2.0;
    }
    void rulesTabFailures() {
        QFETCH(bool, search);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(double, seconds);
        IntegralViewController *screen = open("1", "1");
        screen->IntegralTabbarItemAction(IntegralViewController::RulesTab);
        QTRY_VERIFY(!m_fixture.harness().hud().showing);
        m_fixture.backend().setReply(
            "/mt/getMSCPLP", BackendReply::json(QJsonObject{{"result", "fail"}, {"msg", "x"}}, status));
        AppHarness::freezeClock();
        Clock::setScale(1.0); // an error HUD stays its full time, long enough to be seen
        // The two-string action runs a search; GetRule asks the plain list again.
        if (search)
            screen->ruleList()->RightButtonAction("生产企业", "衡康");
        else
            screen->ruleList()->GetRule();
        if (message.isEmpty()) {
            QTRY_VERIFY(!screen->ruleList()->paging()->isLoading());
            AppHarness::settle(100);
            // A refused search leaves neither a HUD nor an alert.
            QVERIFY(!m_fixture.harness().hud().showing);
            QVERIFY(!m_fixture.harness().visibleAlert());
            return;
        }
        QTRY_COMPARE(m_fixture.harness().hud().status, message);
        QCOMPARE(m_fixture.harness().hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(AppHarness::hudSeconds(), seconds);
    }

    void rowLayouts() {
        QJsonObject twoParts = exchangeRecord(1, 7);
        twoParts["logContent"] = "兑换时间：2016,订单";
        // Two comma parts give two lines, an empty third line, and a state line. State 7 has no
        // state text before the slash and no button.
        ExchangeDetailCell person(twoParts, true, 0, 375);
        QCOMPARE(person.lineTexts(), QStringList({"兑换时间：2016", "订单", "", "/备注1"}));
        QCOMPARE(person.actionButton(), nullptr);
        // The texts keep clear of the window's edges.
        ExchangeDetailCell terminal(exchangeRecord(2, 4), false, 0, 375);
        // Both cell kinds keep their children at least 8 pixels inside a 375-pixel width.
        for (ExchangeDetailCell *cell : {&person, &terminal}) {
            QVERIFY(cell->childrenRect().left() >= 8);
            QVERIFY(cell->childrenRect().right() <= 375 - 8);
        }
        // Joins freezeAll, cash with its unit, and dftof, each separated by a slash.
        QCOMPARE(ExchangeDetailCell::figuresLine(exchangeRecord(1, 0)),
                 QString("积分/金额/比率：500/5.00(元)/0.01"));
        QStringList twelve;
        for (int index = 1; index <= 12; ++index)
            twelve << QString("第%1行").arg(index);
        PointsDetailCell points(twelve.join(','), 375);
        // Twelve comma parts give nine lines.
        QCOMPARE(points.lineTexts().size(), 9);
        PointsDetailCell one("积分变动：+2", 375);
        // A single part still fills three lines, the last two empty.
        QCOMPARE(one.lineTexts(), QStringList({"积分变动：+2", "", ""}));
    }

private:
    // kind becomes the session's "type", and isPer "1" gives userType "1" while anything else
    // gives "2". A given overview handler replaces only the shop overview's reply; the person
    // overview always gets the default record.
    IntegralViewController *open(const QString &kind, const QString &isPer,
                                 FakeBackend::Handler overview = {}) {
        // Returns nullptr when the app fails to launch.
        if (!m_fixture.start({{"userId", "7"}, {"userType", isPer == "1" ? "1" : "2"}, {"type", kind}}))
            return nullptr;
        // The default overview record carries only baseIntegral "10".
        const BackendReply record =
            BackendReply::json(QJsonObject{{"result", "success"}, {"baseIntegral", "10"}});
        if (overview)
            m_fixture.backend().setHandler("/mt/shop/getIntegralIOS", overview);
        else
            m_fixture.backend().setReply("/mt/shop/getIntegralIOS", record);
        m_fixture.backend().setReply("/mt/person/getIntegralIOS", record);
        m_fixture.backend().setHandler("/mt/person/getExpenditureDetailsIOS", exchangePage);
        m_fixture.backend().setReply(
            "/mt/api/sellerIOS",
            BackendReply::json(QJsonObject{{"dataList", QJsonArray{"a,b,c"}}, {"totalPage", 1}}));
        // The rules reply succeeds but carries no list.
        m_fixture.backend().setReply("/mt/getMSCPLP", BackendReply::json(QJsonObject{{"result", "success"}}));
        auto *screen = new IntegralViewController;
        // isPer is given before the screen becomes root, so its path is settled before the screen
        // is shown.
        screen->setIsPer(isPer);
        m_fixture.harness().setRoot(screen);
        return screen;
    }

    // The panel's rows as shown, top to bottom: "caption|figure".
    static QStringList panelRows(TerminalIntegralPanel *panel) {
        // Groups non-empty labels by their y coordinate; QMap keeps the rows ordered top to
        // bottom.
        QMap<int, QStringList> byRow;
        for (QLabel *label : panel->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue; // a group icon
            QStringList &row = byRow[label->y()];
            // Labels left of x 140 are taken as captions and go first; the rest follow, giving
            // "caption|figure".
            if (label->x() < 140)
                row.prepend(label->text());
            else
                row.append(label->text());
        }
        QStringList rows;
        for (const QStringList &row : std::as_const(byRow))
            rows << row.join('|');
        return rows;
    }

    // One fixture per test object; open() starts it and cleanup() stops it.
    PointsScreenFixture m_fixture;
};

QTEST_MAIN(TestIntegralViewController)
#include "tst_integralviewcontroller.moc"
