#include "core/Clock.h"
#include "platform/device/NotificationCenter.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/NavigationController.h"
#include "tests/points/PointsScreenFixture.h"
#include "ui/points/PointsScenes.h"
#include "ui/points/chain/ChainIntegerDetailVC.h"
#include "ui/points/chain/ChainList.h"
#include "ui/points/chain/ChainStoreCell.h"
#include "ui/points/chain/ChainText.h"
#include "ui/points/chain/CheckDoorIntegerVC.h"
#include "ui/points/chain/CollectionRecordCell.h"
#include "ui/points/chain/DoorPostDetailVC.h"
#include "ui/points/chain/GetDetailViewController.h"
#include "ui/points/chain/GetIntergerViewController.h"
#include "ui/points/chain/HalfPixelLabel.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

QJsonObject store(int index) {
    return {{"shopName", QString("门店%1").arg(index)},
            {"baseDpIntegral", "10.00"},
            {"baseIntegral", QJsonValue::Null}};
}

// Three pages of stores; a search for "无" finds nothing.
BackendReply storePage(const RecordedRequest &request) {
    if (request.fields.value("shopName").toString() == QString("无"))
        return BackendReply::json(
            QJsonObject{{"result", "success"}, {"obj", QJsonArray()}, {"totalpage", 0}});
    const int page = request.fields.value("currentPage").toString().toInt();
    QJsonArray list;
    for (int index = 0; index < 10; ++index)
        list.append(store((page - 1) * 10 + index));
    return BackendReply::json(QJsonObject{{"result", "success"}, {"obj", list}, {"totalpage", 3}});
}

// Two pages of collection records; a search for a store name finds its own records, "无此店" none. Every
// record's values differ from the others' and from each other.
BackendReply collectionPage(const RecordedRequest &request) {
    const QString name = request.fields.value("shopName").toString();
    if (name == QString("无此店"))
        return BackendReply::json(
            QJsonObject{{"result", "success"}, {"obj", QJsonArray()}, {"totalpage", 0}});
    const QString prefix = name.isEmpty() ? QString("湖滨") : name;
    const int page = request.fields.value("currentPage").toString().toInt();
    QJsonArray list;
    for (int index = 0; index < 10; ++index) {
        const int n = (page - 1) * 10 + index;
        list.append(
            QJsonObject{{"shopName", QString("%1店%2").arg(prefix).arg(n)},
                        {"dpIntegral", QString::number(10 + n)},
                        {"integral", QString::number(100 + n)},
                        {"operatorName", QString("店长%1").arg(n)},
                        {"operatorTimeMbile", QString("2016-05-%1 10:00:00").arg(n + 1, 2, 10, QChar('0'))}});
    }
    return BackendReply::json(QJsonObject{{"result", "success"}, {"obj", list}, {"totalpage", 2}});
}

} // namespace

class TestChainScreens : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { m_fixture.stop(); }

    void collectionAmountsAgainstTheBalances_data() {
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("nonSingle");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("dpjifen");
        QTest::addColumn<QString>("jifen");
        QTest::newRow("single only") << "30"
                                     << ""
                                     << "确定提交单品积分30"
                                     << ""
                                     << "30"
                                     << "0";
        QTest::newRow("both") << "0.5"
                              << "2"
                              << "确定提交单品积分0.5、非单品积分2到连锁总部"
                              << ""
                              << "0.5"
                              << "2";
        QTest::newRow("above the balance") << "120"
                                           << ""
                                           << "确定提交单品积分120"
                                           << "积分不足!"
                                           << ""
                                           << "";
        QTest::newRow("zero and nothing") << "0"
                                          << ""
                                          << ""
                                          << "提交积分须大于0!"
                                          << ""
                                          << "";
        QTest::newRow("malformed paste") << "1abc"
                                         << ""
                                         << "确定提交单品积分1abc"
                                         << "提交积分须大于零!"
                                         << ""
                                         << "";
    }
    void collectionAmountsAgainstTheBalances() {
        QFETCH(QString, single);
        QFETCH(QString, nonSingle);
        QFETCH(QString, confirmation);
        QFETCH(QString, alert);
        QFETCH(QString, dpjifen);
        QFETCH(QString, jifen);
        GetIntergerViewController *screen = openCollection();
        QTRY_COMPARE(screen->useIntegerLable()->text(), QString("100"));
        QCOMPARE(screen->unUseIntegerLable()->text(), QString("50"));
        screen->getUseIntegerText()->insert(single);
        screen->getUnUseIntegerText()->insert(nonSingle);
        screen->sureButton()->click();
        if (!confirmation.isEmpty()) {
            QCOMPARE(m_fixture.alertText(), confirmation);
            QVERIFY(m_fixture.harness().pressAlertButton("确定"));
        }
        if (!alert.isEmpty()) {
            QTRY_COMPARE(m_fixture.alertText(), alert);
            AppHarness::settle(100);
            QCOMPARE(m_fixture.backend().requests("/mt/api/insert").size(), 0);
            return;
        }
        const RecordedRequest request = m_fixture.waitForRequest("/mt/api/insert");
        QCOMPARE(request.fields, QJsonObject({{"userid", "7"}, {"jifen", jifen}, {"dpjifen", dpjifen}}));
        QTRY_COMPARE(m_fixture.alertText(), QString("归集成功"));
        QCOMPARE(screen->getUseIntegerText()->text(), QString());
        QTRY_COMPARE(m_fixture.backend().requests("/mt/api/getShopIntegral").size(), 2);
    }

    void collectionOutcomes_data() {
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("nonSingle");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result"); // of /mt/api/insert; empty: nothing is sent
        QTest::addColumn<QJsonObject>("sent");
        QTest::newRow("non-single only, refused")
            << ""
            << "20"
            << "确定提交非单品积分20"
            << "确定"
            << "fail" << QJsonObject{{"userid", "7"}, {"jifen", "20"}, {"dpjifen", "0"}};
        QTest::newRow("cancelled") << "30"
                                   << ""
                                   << "确定提交单品积分30"
                                   << "取消"
                                   << "" << QJsonObject{};
    }
    void collectionOutcomes() {
        QFETCH(QString, single);
        QFETCH(QString, nonSingle);
        QFETCH(QString, confirmation);
        QFETCH(QString, answer);
        QFETCH(QString, result);
        QFETCH(QJsonObject, sent);
        GetIntergerViewController *screen = openCollection();
        m_fixture.backend().setReply("/mt/api/insert", BackendReply::json(QJsonObject{{"result", result}}));
        QTRY_COMPARE(screen->useIntegerLable()->text(), QString("100"));
        QTest::keyClicks(screen->getUseIntegerText(), single);
        QTest::keyClicks(screen->getUnUseIntegerText(), nonSingle);
        AppHarness::freezeClock();
        screen->sureButton()->click();
        QCOMPARE(m_fixture.alertText(), confirmation);
        QVERIFY(m_fixture.harness().pressAlertButton(answer));
        if (result.isEmpty()) {
            AppHarness::settle(100);
            QCOMPARE(m_fixture.backend().requests("/mt/api/insert").size(), 0);
            QCOMPARE(screen->getUseIntegerText()->text(), single);
            return;
        }
        QCOMPARE(m_fixture.waitForRequest("/mt/api/insert").fields, sent);
        QTRY_COMPARE(m_fixture.harness().hud().status, QString("归集失败,请重试!"));
        QCOMPARE(m_fixture.harness().hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(AppHarness::hudSeconds(), 2.0);
        // The fields are emptied; the balances stay as they were, not asked again.
        QCOMPARE(screen->getUnUseIntegerText()->text(), QString());
        QCOMPARE(screen->unUseIntegerLable()->text(), QString("50"));
        AppHarness::settle(100);
        QCOMPARE(m_fixture.backend().requests("/mt/api/getShopIntegral").size(), 1);
    }

    void collectAllWithNothingToCollect() {
        GetIntergerViewController *screen = openCollection([](const RecordedRequest &) {
            return BackendReply::json(
                QJsonObject{{"baseDpIntegral", "0.00"}, {"baseIntegral", QJsonValue::Null}});
        });
        QTRY_COMPARE(screen->useIntegerLable()->text(), QString("0.00"));
        screen->allPostButton()->click();
        QCOMPARE(m_fixture.alertText(), QString("确定提交全部单品积分、非单品积分到连锁总部"));
        QVERIFY(m_fixture.harness().pressAlertButton("确定"));
        QTRY_COMPARE(m_fixture.alertText(), QString("积分不足!"));
        QCOMPARE(m_fixture.harness().visibleAlert()->title(), QString("提示"));
        AppHarness::settle(100);
        QCOMPARE(m_fixture.backend().requests("/mt/api/insert").size(), 0);
    }

    void collectAllReloadsStaleBalancesAndATransportFailureKeepsTheFields() {
        int balanceReplies = 0;
        GetIntergerViewController *screen = openCollection([&balanceReplies](const RecordedRequest &) {
            ++balanceReplies;
            if (balanceReplies == 1)
                return BackendReply::raw(500, "down");
            return BackendReply::json(
                QJsonObject{{"baseDpIntegral", "80"}, {"baseIntegral", QJsonValue::Null}});
        });
        QTRY_COMPARE(balanceReplies, 1);
        QTRY_COMPARE(m_fixture.harness().hud().status, QString("网络异常,请重试!"));
        screen->allPostButton()->click();
        QCOMPARE(m_fixture.alertText(), QString("确定提交全部单品积分、非单品积分到连锁总部"));
        m_fixture.harness().pressAlertButton("确定");
        const RecordedRequest request = m_fixture.waitForRequest("/mt/api/insert");
        // Read again before the whole balances are sent. Counted in the order the back end heard them: on a
        // busy machine the collection's reply and the reload after it can come before this line runs.
        int balancesBeforeCollecting = 0;
        for (const RecordedRequest &heard : m_fixture.backend().requests()) {
            if (heard.path == "/mt/api/insert")
                break;
            balancesBeforeCollecting += heard.path == "/mt/api/getShopIntegral";
        }
        QCOMPARE(balancesBeforeCollecting, 2);
        QCOMPARE(request.fields, QJsonObject({{"userid", "7"}, {"jifen", "0.00"}, {"dpjifen", "80"}}));
        QCOMPARE(screen->unUseIntegerLable()->text(), QString("0.00"));

        QTRY_COMPARE(m_fixture.alertText(), QString("归集成功"));
        m_fixture.harness().pressAlertButton("确定");
        m_fixture.backend().setReply("/mt/api/insert", BackendReply::raw(500, "down"));
        screen->getUseIntegerText()->insert("5");
        screen->sureButton()->click();
        m_fixture.harness().pressAlertButton("确定");
        QTRY_COMPARE(m_fixture.harness().hud().status, QString("网络异常,请重试!"));
        QCOMPARE(screen->getUseIntegerText()->text(), QString("5"));
        QTRY_COMPARE(balanceReplies, 4);
    }

    void aSecondCollectionWaitsForTheFirst() {
        // Neither the keys under the busy HUD nor the buttons themselves send a second collection.
        GetIntergerViewController *screen = openCollection();
        m_fixture.backend().setReply("/mt/api/insert",
                                     BackendReply::json(QJsonObject{{"result", "success"}}).delayed(1000));
        QTRY_COMPARE(screen->useIntegerLable()->text(), QString("100"));
        QTest::keyClicks(screen->getUseIntegerText(), "30");
        screen->sureButton()->click();
        QVERIFY(m_fixture.harness().pressAlertButton("确定"));
        m_fixture.waitForRequest("/mt/api/insert");
        QTest::keyClick(screen->sureButton(), Qt::Key_Space);
        QTest::keyClick(screen->allPostButton(), Qt::Key_Space);
        QVERIFY(!m_fixture.harness().visibleAlert());
        QTRY_COMPARE(m_fixture.alertText(), QString("归集成功"));
        QCOMPARE(m_fixture.backend().requests("/mt/api/insert").size(), 1);
        QVERIFY(screen->sureButton()->isEnabled());
        QVERIFY(screen->allPostButton()->isEnabled());
    }

    // Enter in the last field asks to collect what it holds; once the collection is sent, Esc and Alt+Left
    // wait for it, and go back when it is over.
    void enterInTheLastFieldCollectsAndBackWaitsForIt() {
        GetIntergerViewController *screen = openCollection();
        m_fixture.backend().setReply("/mt/api/insert",
                                     BackendReply::json(QJsonObject{{"result", "success"}}).delayed(1000));
        QTRY_COMPARE(screen->useIntegerLable()->text(), QString("100"));
        PhoneWindow *window = m_fixture.harness().window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        screen->getUnUseIntegerText()->setFocus();
        QTest::keyClicks(screen->getUnUseIntegerText(), "20");
        QTest::keyClick(screen->getUnUseIntegerText(), Qt::Key_Return);
        QCOMPARE(m_fixture.alertText(), QString("确定提交非单品积分20"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_fixture.waitForRequest("/mt/api/insert").fields,
                 QJsonObject({{"userid", "7"}, {"jifen", "20"}, {"dpjifen", "0"}}));

        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        AppHarness::settle(50);
        QCOMPARE(m_fixture.harness().topViewController(), screen);
        QVERIFY(m_fixture.harness().hud().blocksTouches);
        QTRY_COMPARE(m_fixture.alertText(), QString("归集成功"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        QTRY_VERIFY(m_fixture.harness().topViewController() != screen);
    }

    // The confirmation lists 取消 among its buttons, not as its cancel button: Esc still presses it, and
    // only the next Esc goes back.
    void escapeCancelsTheConfirmation() {
        GetIntergerViewController *screen = openCollection();
        QTRY_COMPARE(screen->useIntegerLable()->text(), QString("100"));
        PhoneWindow *window = m_fixture.harness().window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        screen->getUseIntegerText()->insert("10.5");
        screen->getUnUseIntegerText()->setFocus();
        QTest::keyClicks(screen->getUnUseIntegerText(), "20");
        QTest::keyClick(screen->getUnUseIntegerText(), Qt::Key_Return);
        QCOMPARE(m_fixture.alertText(), QString("确定提交单品积分10.5、非单品积分20到连锁总部"));
        QCOMPARE(m_fixture.harness().visibleAlert()->cancelButtonIndex(), -1);

        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QVERIFY(!m_fixture.harness().visibleAlert());
        QCOMPARE(m_fixture.harness().topViewController(), screen);
        QCOMPARE(screen->getUseIntegerText()->text(), QString("10.5"));
        QCOMPARE(screen->getUnUseIntegerText()->text(), QString("20"));
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(m_fixture.harness().topViewController() != screen);
        QVERIFY(m_fixture.backend().requests("/mt/api/insert").isEmpty());
    }

    void leavingPostsRefreshInteger() {
        GetIntergerViewController *screen = openCollection();
        int posts = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, "refreshInteger",
                                                        [&posts](const QVariant &) { ++posts; });
        auto *next = new ViewController;
        m_fixture.harness().navigationController()->pushViewController(next, false);
        QTRY_COMPARE(posts, 1);
        m_fixture.harness().navigationController()->popViewController(false);
        AppHarness::settle(50);
        Q_UNUSED(screen);
        m_fixture.harness().navigationController()->popToRootViewController(false);
        QTRY_COMPARE(posts, 2); // every disappearance, going back included
    }

    void storeListPagesSearchesAndShowsDetails() {
        if (!m_fixture.start({{"userId", "7"}, {"unique_id", "u-hq"}}))
            return;
        m_fixture.backend().setHandler("/mt/api/getShopListPage", storePage);
        registerPointsScenes();
        auto *screen = new CheckDoorIntegerVC;
        m_fixture.harness().setRoot(screen);
        PagedTableView *table = screen->list()->tableView();
        QCOMPARE(m_fixture.waitForRequest("/mt/api/getShopListPage").fields,
                 QJsonObject({{"shopCode", "u-hq"}, {"currentPage", "1"}}));
        QVERIFY(!m_fixture.harness().hud().blocksTouches);
        for (int page = 2; page <= 3; ++page) {
            QTRY_COMPARE(table->rowCount(), (page - 1) * 10);
            QVERIFY(table->isLoadMoreRowShown());
            emit table->loadMoreCell()->tapped();
            QCOMPARE(m_fixture.waitForRequest("/mt/api/getShopListPage", page)
                         .fields.value("currentPage")
                         .toString(),
                     QString::number(page));
        }
        QTRY_COMPARE(table->rowCount(), 30);
        QVERIFY(!table->isLoadMoreRowShown());

        screen->list()->RightButtonAction("门店名称", "门店");
        const RecordedRequest search = m_fixture.waitForRequest("/mt/api/getShopListPage", 4);
        QCOMPARE(search.fields,
                 QJsonObject({{"shopCode", "u-hq"}, {"currentPage", "1"}, {"shopName", "门店"}}));
        QTRY_COMPARE(table->rowCount(), 10);
        QCOMPARE(screen->list()->paging()->records().at(0).toObject().value("shopName").toString(),
                 QString("门店0"));

        screen->selectRow(1);
        auto *detail = m_fixture.harness().waitForTop<ChainIntegerDetailVC>();
        QVERIFY(detail);
        QCOMPARE(detail->nameLabel()->text(), QString("门店1"));
        QCOMPARE(detail->values(),
                 QStringList({"10.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
        m_fixture.harness().navigationController()->popViewController(false);
        AppHarness::settle(50);
        // Back from a store, the load-more row still offers the next page of the search.
        QVERIFY(table->isLoadMoreRowShown());
        QCOMPARE(table->loadMoreCell()->displayText(), LoadMoreCell::MoreText);

        screen->list()->RightButtonAction("门店名称", "无");
        QTRY_COMPARE(m_fixture.alertText(), QString("未查询到数据"));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(table->isEmptyNoteVisible()); // the note says what the list shows: nothing
    }

    // A store row pressed and held while the keys take the list away keeps its row: the release over
    // another store taps nothing. Rows that reuse its cell later show their own store, unpressed, and a
    // click on one opens that store.
    void aStoreRowHeldWhileTheListMovesTapsNothingAndItsCellComesBackClean() {
        if (!m_fixture.start({{"userId", "7"}, {"unique_id", "u-hq"}}))
            return;
        m_fixture.backend().setHandler("/mt/api/getShopListPage", storePage);
        registerPointsScenes();
        auto *screen = new CheckDoorIntegerVC;
        m_fixture.harness().setRoot(screen);
        PagedTableView *table = screen->list()->tableView();
        for (int page = 2; page <= 3; ++page) {
            QTRY_COMPARE(table->rowCount(), (page - 1) * 10);
            emit table->loadMoreCell()->tapped();
        }
        QTRY_COMPARE(table->rowCount(), 30);
        QWindow *window = table->window()->windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QColor pressedGrey(217, 217, 217);
        const auto colourOf = [](QWidget *row) { return row->grab().toImage().pixelColor(4, 4); };
        const auto wheel = [table](int notches) {
            const QPointF at(100, 100);
            QWheelEvent event(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(table->viewport(), &event);
        };

        QWidget *held = table->rowAt(1);
        const QPoint at = held->mapTo(table->window(), held->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QCOMPARE(colourOf(held), pressedGrey);
        QTRY_VERIFY(table->hasFocus());
        for (int page = 0; page < 3; ++page)
            QTest::keyClick(window, Qt::Key_PageDown);
        QVERIFY(table->verticalScrollBar()->value() > 1000);
        QCOMPARE(qobject_cast<ChainStoreCell *>(held)->row(), 1);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        AppHarness::settle(50);
        QCOMPARE(m_fixture.harness().topViewController(), screen);

        while (table->verticalScrollBar()->value() > 0)
            wheel(-3);
        for (int step = 0; step < 6; ++step) {
            for (TableViewCell *cell : table->visibleCells()) {
                auto *row = qobject_cast<ChainStoreCell *>(cell);
                if (!row)
                    continue; // the load-more row
                QCOMPARE(row->nameLabel()->text(), QString("门店%1").arg(row->row()));
                QCOMPARE(colourOf(row), QColor(Qt::white));
                QCOMPARE(row->geometry(), table->rectForRow(row->row()));
            }
            wheel(4);
        }
        const int lastRow = table->visibleCells().last()->row() - 1; // above the load-more row, if shown
        QWidget *reused = table->rowAt(lastRow);
        QVERIFY(reused && lastRow > 12);
        QTest::mouseClick(window, Qt::LeftButton, {}, reused->mapTo(table->window(), QPoint(40, 10)));
        auto *detail = m_fixture.harness().waitForTop<ChainIntegerDetailVC>();
        QVERIFY(detail);
        QCOMPARE(detail->nameLabel()->text(), QString("门店%1").arg(lastRow));
    }

    void collectionRecordsShowTheirNoteAndKeepTheConfirmedRange() {
        if (!m_fixture.start({{"userId", "7"}, {"unique_id", "u-store"}}))
            return;
        m_fixture.backend().setHandler("/mt/api/getListPage", [](const RecordedRequest &request) {
            if (!request.fields.contains("begintime"))
                return BackendReply::json(
                    QJsonObject{{"result", "success"}, {"obj", QJsonArray()}, {"totalpage", 0}});
            QJsonArray list;
            for (int index = 0; index < 10; ++index)
                list.append(
                    QJsonObject{{"masterShopName", "总部"}, {"dpIntegral", "120"}, {"integral", "0"}});
            return BackendReply::json(QJsonObject{{"result", "success"}, {"obj", list}, {"totalpage", 2}});
        });
        auto *screen = new DoorPostDetailVC;
        m_fixture.harness().setRoot(screen);
        PagedTableView *table = screen->list()->tableView();
        QCOMPARE(m_fixture.waitForRequest("/mt/api/getListPage").fields,
                 QJsonObject({{"shopCode", "u-store"}, {"currentPage", "1"}}));
        QTRY_VERIFY(table->isEmptyNoteVisible());
        QVERIFY(!table->isLoadMoreRowShown());

        // A date range loads under the ordinary HUD, which keeps touches off the list.
        screen->searchAction();
        IntegralTimePickerView *picker = screen->list()->timePicker();
        picker->startfield()->setText("2016-01-01");
        picker->endfield()->setText("2016-01-05");
        picker->MakeSureAction();
        QCOMPARE(m_fixture.harness().hud().status, QString("加载中..."));
        QVERIFY(m_fixture.harness().hud().blocksTouches);
        QCOMPARE(m_fixture.waitForRequest("/mt/api/getListPage", 2).fields,
                 QJsonObject({{"shopCode", "u-store"},
                              {"currentPage", "1"},
                              {"begintime", "2016-01-01"},
                              {"endtime", "2016-01-05"}}));
        QTRY_COMPARE(table->rowCount(), 10);
        QVERIFY(!table->isEmptyNoteVisible()); // rows show now, no "暂无数据" over them
        auto *cell = qobject_cast<CollectionRecordCell *>(table->rowAt(0));
        QCOMPARE(cell->values().mid(0, 2), QStringList({"120分", "0分"}));

        picker->startfield()->setText("2016-01-03"); // changed, not confirmed
        emit table->loadMoreCell()->tapped();
        QVERIFY(m_fixture.harness().hud().blocksTouches);
        const RecordedRequest more = m_fixture.waitForRequest("/mt/api/getListPage", 3);
        QCOMPARE(more.fields.value("begintime").toString(), QString("2016-01-01"));
        QCOMPARE(more.fields.value("currentPage").toString(), QString("2"));
        QTRY_COMPARE(table->rowCount(), 20);
    }

    // The headquarters' collection records: opened, searched by store name, paged and failing.
    void headquartersRecordsShowEveryValueAndSearchByStore() {
        if (!m_fixture.start({{"userId", "7"}, {"unique_id", "u-hq"}}))
            return;
        m_fixture.backend().setHandler("/mt/api/getListPage", collectionPage);
        auto *screen = new GetDetailViewController;
        // Shown without turning the event loop, so the HUD is read before the reply can end it.
        m_fixture.harness().navigationController()->setViewControllers({screen}, false);
        QCOMPARE(m_fixture.harness().hud().status, QString("加载中..."));
        QVERIFY(!m_fixture.harness().hud().blocksTouches);
        PagedTableView *table = screen->list()->tableView();
        QCOMPARE(m_fixture.waitForRequest("/mt/api/getListPage").fields,
                 QJsonObject({{"masterCode", "u-hq"}, {"currentPage", "1"}}));
        QTRY_COMPARE(table->rowCount(), 10);
        QVERIFY(table->isLoadMoreRowShown());
        QVERIFY(!table->isEmptyNoteVisible());
        auto *cell = qobject_cast<CollectionRecordCell *>(table->rowAt(2));
        QVERIFY(cell);
        QCOMPARE(cell->nameLabel()->text(), QString("湖滨店2"));
        QCOMPARE(cell->values(), QStringList({"12分", "102分", "店长2", "2016-05-03 10:00:00"}));

        screen->searchAction();
        SearchPopupView *search = screen->list()->searchView();
        QCOMPARE(search->isShow(), 0);
        QCOMPARE(search->titleLabel()->text(), QString("查询明细"));
        QCOMPARE(search->textfield1()->text(), QString("门店名称"));
        AppHarness::type(search->textfield2(), "延安");
        search->MakeSureAction();
        QCOMPARE(m_fixture.waitForRequest("/mt/api/getListPage", 2).fields,
                 QJsonObject({{"masterCode", "u-hq"}, {"currentPage", "1"}, {"shopName", "延安"}}));
        QVERIFY(!m_fixture.harness().hud().blocksTouches);
        QTRY_COMPARE(qobject_cast<CollectionRecordCell *>(table->rowAt(0))->nameLabel()->text(),
                     QString("延安店0"));
        QCOMPARE(table->rowCount(), 10);
        emit table->loadMoreCell()->tapped();
        QCOMPARE(m_fixture.waitForRequest("/mt/api/getListPage", 3).fields,
                 QJsonObject({{"masterCode", "u-hq"}, {"currentPage", "2"}, {"shopName", "延安"}}));
        QTRY_COMPARE(table->rowCount(), 20);

        search->BtnTouchShow("查询明细", " ");
        search->textfield2()->clear();
        AppHarness::type(search->textfield2(), "无此店");
        search->MakeSureAction();
        QTRY_COMPARE(m_fixture.alertText(), QString("未查询到数据"));
        QCOMPARE(table->rowCount(), 0);
    }

    void headquartersRecordsFailures_data() {
        QTest::addColumn<bool>("search");
        QTest::addColumn<double>("seconds");
        QTest::newRow("list") << false << 1.5;
        QTest::newRow("search") << true << 2.0;
    }
    void headquartersRecordsFailures() {
        QFETCH(bool, search);
        QFETCH(double, seconds);
        if (!m_fixture.start({{"userId", "7"}, {"unique_id", "u-hq"}}))
            return;
        m_fixture.backend().setHandler("/mt/api/getListPage", collectionPage);
        auto *screen = new GetDetailViewController;
        m_fixture.harness().setRoot(screen);
        PagedTableView *table = screen->list()->tableView();
        QTRY_COMPARE(table->rowCount(), 10);
        m_fixture.backend().setReply("/mt/api/getListPage", BackendReply::raw(500, "down"));
        AppHarness::freezeClock();
        Clock::setScale(1.0); // the error HUD stays its full time, long enough to be seen
        if (search)
            screen->list()->RightButtonAction("门店名称", "延安");
        else
            emit table->loadMoreCell()->tapped();
        QTRY_COMPARE(m_fixture.harness().hud().status, QString("网络异常,请重试!"));
        QCOMPARE(m_fixture.harness().hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(AppHarness::hudSeconds(), seconds);
        // The rows shown stay; after a failed next page its row can be tapped again.
        QCOMPARE(table->rowCount(), 10);
        if (!search) {
            QVERIFY(table->isLoadMoreRowShown());
            QCOMPARE(table->loadMoreCell()->displayText(), LoadMoreCell::MoreText);
            emit table->loadMoreCell()->tapped();
            QTRY_COMPARE(m_fixture.backend().requests("/mt/api/getListPage").size(), 3);
        }
    }

    void longStoreNamesPushTheLinesDown() {
        const QJsonObject shortName{{"shopName", "湖滨店"}, {"dpIntegral", "1"}, {"integral", "2"}};
        const QJsonObject longName{
            {"shopName", QString("康宁医药连锁杭州市上城区解放路与建国路交叉口东南角社区便民服务中心分店")},
            {"dpIntegral", "1"},
            {"integral", "2"}};
        CollectionRecordCell one(shortName, CollectionRecordCell::Side::Headquarters, 375);
        CollectionRecordCell wrapped(longName, CollectionRecordCell::Side::Headquarters, 375);
        QVERIFY(wrapped.nameLabel()->height() > one.nameLabel()->height());
        QVERIFY(wrapped.height() > one.height());
        // The name: bold 14.5, justified over its lines.
        auto *name = qobject_cast<HalfPixelLabel *>(wrapped.nameLabel());
        QVERIFY(name);
        QCOMPARE(name->pixelSize(), 14.5);
        QVERIFY(QFontInfo(name->font()).bold());
        QVERIFY(name->alignment() & Qt::AlignJustify);
        // 14.5 is no whole pixel size: the wrapped name takes less room than it would at 15.
        QVERIFY(name->height() < ChainText::fittedHeight(name->text(), name->width(), 15, true));
    }

    void storeNamesAreJustified() {
        const QJsonObject record{
            {"shopName", "康宁医药连锁杭州市上城区解放路与建国路交叉口东南角社区便民服务中心分店"}};
        ChainStoreCell row(record, 375);
        QVERIFY(row.nameLabel()->wordWrap());
        QVERIFY(row.nameLabel()->alignment() & Qt::AlignJustify);
        ChainIntegerDetailVC detail;
        detail.setDict(record);
        detail.loadViewIfNeeded();
        QCOMPARE(detail.nameLabel()->text(), record.value("shopName").toString());
        QVERIFY(detail.nameLabel()->alignment() & Qt::AlignJustify);
    }

private:
    GetIntergerViewController *openCollection(FakeBackend::Handler balances = {}) {
        if (!m_fixture.start({{"userId", "7"}, {"unique_id", "u-store"}}))
            return nullptr;
        if (balances)
            m_fixture.backend().setHandler("/mt/api/getShopIntegral", balances);
        else
            m_fixture.backend().setReply(
                "/mt/api/getShopIntegral",
                BackendReply::json(QJsonObject{{"baseDpIntegral", "100"}, {"baseIntegral", "50"}}));
        m_fixture.backend().setReply("/mt/api/insert",
                                     BackendReply::json(QJsonObject{{"result", "success"}}));
        auto *root = new ViewController;
        m_fixture.harness().setRoot(root);
        auto *screen = new GetIntergerViewController;
        m_fixture.harness().navigationController()->pushViewController(screen, false);
        AppHarness::settle(50);
        return screen;
    }

    PointsScreenFixture m_fixture;
};

QTEST_MAIN(TestChainScreens)
#include "tst_chainscreens.moc"
