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

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QJsonObject exchangeRecord(int id, int state) {
    return {{"id", QString::number(id)},
            {"cashId", QString("C%1").arg(id)},
            {"orderCode", QString("DH%1").arg(id)},
            {"freezeAll", "500"},
            {"logContent", "兑换时间：2016-05-10 10:00:00,订单编号：DH1,兑换积分：500"},
            {"cash", "5.00"},
            {"dftof", "0.01"},
            {"state", QString::number(state)},
            {"wxState", "等待"}};
}

BackendReply exchangePage(const RecordedRequest &request) {
    const int page = request.fields.value("currentPage").toString().toInt();
    QJsonArray list;
    for (int index = 0; index < 10; ++index)
        list.append(exchangeRecord((page - 1) * 10 + index, index % 2));
    return BackendReply::json(QJsonObject{{"dataList", list}, {"totalPage", 3}});
}

} // namespace

class TestIntegralViewController : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Clock::setNowFunction([] { return QDateTime(QDate(2016, 5, 10), QTime(0, 5)); });
    }
    void cleanup() {
        m_fixture.stop();
        Clock::setNowFunction({});
    }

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
        IntegralViewController *screen = open("1", isPer);
        QCOMPARE(screen->isPersonPath(), person);
        QCOMPARE(screen->integralCenterVC() != nullptr, person);
        QCOMPARE(screen->integralView() != nullptr, !person);
        const QString path = person ? "/mt/person/getIntegralIOS" : "/mt/shop/getIntegralIOS";
        QCOMPARE(m_fixture.waitForRequest(path).fields, QJsonObject({{"userId", "7"}}));
    }

    void terminalRowsAndChainButtonsByKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("leftSegue");
        QTest::addColumn<QString>("rightSegue");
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
        m_fixture.harness().navigationController()->popViewController(false);
        AppHarness::settle(400);
        screen->clickDetailButton();
        QTRY_COMPARE(segues, QStringList({leftSegue, rightSegue}));
    }

    void overviewValuesRedrawWithoutStackingAndARefusalKeepsThem() {
        int replies = 0;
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
        QTRY_COMPARE(panel->values(), QStringList(10, "0.00"));
        NotificationCenter::defaultCenter().post("refreshInteger");
        QTRY_COMPARE(panel->values().at(0), QString("100.50"));
        QCOMPARE(panel->values().size(), 10);
        QCOMPARE(panel->findChildren<QLabel *>().size(), 10 + 10 + 2); // names, values, group icons
        QCOMPARE(panel->values().at(1), QString("0.00"));
        QCOMPARE(panel->values().at(2), QString("0.00"));
        QCOMPARE(UserDefaults::standard().stringForKey("banlance"), QString("100.50"));
        NotificationCenter::defaultCenter().post("refreshInteger");
        QTRY_COMPARE(replies, 3);
        AppHarness::settle(50);
        QCOMPARE(panel->values().at(0), QString("100.50"));
    }

    void tabsRecolourAndSwitchTheirLists() {
        IntegralViewController *screen = open("1", "1");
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
        QCOMPARE(list->paging()->count(), 0); // emptied at once
        QCOMPARE(m_fixture.waitForRequest("/mt/person/getExpenditureDetailsIOS", 2)
                     .fields.value("startTime")
                     .toString(),
                 QString("2016-01-01 00:00:01"));
        QTRY_COMPARE(list->tableView()->rowCount(), 10);
        list->timePicker()->startfield()->setText("2016-02-01"); // not confirmed
        emit list->tableView()->loadMoreCell()->tapped();
        const RecordedRequest more = m_fixture.waitForRequest("/mt/person/getExpenditureDetailsIOS", 3);
        QCOMPARE(more.fields.value("currentPage").toString(), QString("2"));
        QCOMPARE(more.fields.value("startTime").toString(), QString("2016-01-01 00:00:01"));
        QCOMPARE(more.fields.value("endTime").toString(), QString("2016-01-05 23:59:59"));
        QTRY_COMPARE(list->tableView()->rowCount(), 20);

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
        QTest::newRow("cancel success") << 0 << "success"
                                        << "取消成功!"
                                        << "3";
        QTest::newRow("cancel error") << 0 << "error"
                                      << "取消失败!"
                                      << "0";
        QTest::newRow("cancel refused") << 0 << "fail"
                                        << "订单无法取消!"
                                        << "0";
        QTest::newRow("receipt success") << 1 << "success"
                                         << ""
                                         << "4";
        QTest::newRow("receipt refused") << 1 << "fail"
                                         << ""
                                         << "1";
    }
    void orderActionsAnswerByTheReply() {
        QFETCH(int, state);
        QFETCH(QString, msg);
        QFETCH(QString, alert);
        QFETCH(QString, stateAfter);
        IntegralViewController *screen = open("1", "1");
        const QString path = state == 0 ? "/mt/api/cancelConvert" : "/mt/api/confirmReceipt";
        m_fixture.backend().setReply(path, BackendReply::json(QJsonObject{{"msg", msg}}));
        screen->IntegralTabbarItemAction(IntegralViewController::ExchangeTab);
        ExchangeDetailList *list = screen->exchangeList();
        QTRY_COMPARE(list->tableView()->rowCount(), 10);
        const QJsonArray before = list->paging()->records();
        auto *cell = qobject_cast<ExchangeDetailCell *>(list->tableView()->rowAt(state));
        QVERIFY(cell && cell->actionButton());
        cell->actionButton()->click();
        QCOMPARE(m_fixture.alertText(), state == 0 ? QString("确定取消兑换吗?") : QString("确定收款吗?"));
        m_fixture.harness().pressAlertButton("确定");
        const RecordedRequest request = m_fixture.waitForRequest(path);
        QCOMPARE(request.fields, QJsonObject({{"userId", "7"},
                                              {"cashId", QString("C%1").arg(state)},
                                              {"logId", QString::number(state)},
                                              {"orderCode", QString("DH%1").arg(state)},
                                              {"exAllIntegral", "500"}}));
        if (!alert.isEmpty())
            QTRY_COMPARE(m_fixture.alertText(), alert);
        else
            AppHarness::settle(200);
        QTRY_COMPARE(list->paging()->records().at(state).toObject().value("state").toString(), stateAfter);
        for (int row = 0; row < before.size(); ++row) {
            if (row != state)
                QCOMPARE(list->paging()->records().at(row), before.at(row));
        }
        if (stateAfter == "4") {
            auto *redrawn = qobject_cast<ExchangeDetailCell *>(list->tableView()->rowAt(state));
            QVERIFY(redrawn->lineTexts().last().startsWith("交易已完成/"));
        }
        QCOMPARE(m_fixture.backend().requests("/mt/person/getExpenditureDetailsIOS").size(), 1);
    }

    void rowLayouts() {
        QJsonObject twoParts = exchangeRecord(1, 7);
        twoParts["logContent"] = "兑换时间：2016,订单";
        ExchangeDetailCell person(twoParts, true, 0, 375);
        QCOMPARE(person.lineTexts(), QStringList({"兑换时间：2016", "订单", "", "/等待"}));
        QCOMPARE(person.actionButton(), nullptr);
        QCOMPARE(ExchangeDetailCell::figuresLine(exchangeRecord(1, 0)),
                 QString("积分/金额/比率：500/5.00(元)/0.01"));
        QStringList twelve;
        for (int index = 1; index <= 12; ++index)
            twelve << QString("第%1行").arg(index);
        PointsDetailCell points(twelve.join(','), 375);
        QCOMPARE(points.lineTexts().size(), 9);
        PointsDetailCell one("积分变动：+2", 375);
        QCOMPARE(one.lineTexts(), QStringList({"积分变动：+2", "", ""}));
    }

private:
    IntegralViewController *open(const QString &kind, const QString &isPer,
                                 FakeBackend::Handler overview = {}) {
        if (!m_fixture.start({{"userId", "7"}, {"userType", isPer == "1" ? "1" : "2"}, {"type", kind}}))
            return nullptr;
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
        m_fixture.backend().setReply("/mt/getMSCPLP", BackendReply::json(QJsonObject{{"result", "success"}}));
        auto *screen = new IntegralViewController;
        screen->setIsPer(isPer);
        m_fixture.harness().setRoot(screen);
        return screen;
    }

    PointsScreenFixture m_fixture;
};

QTEST_MAIN(TestIntegralViewController)
#include "tst_integralviewcontroller.moc"
