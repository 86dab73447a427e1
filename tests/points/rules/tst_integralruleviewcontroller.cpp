/*
 * Checks the points-rule screen against a fake backend that serves three pages of ten rules for
 * "/mt/getMSCPLP". Each test calls open() with a session user type, which starts the fixture,
 * installs rulesReply and makes a new screen the harness root. The test then drives the search
 * popup, the load-more row, wheel scrolling, failure replies or a single RuleCell, and checks
 * requests, rows and HUD messages. cleanup stops the fixture after every test so the next open()
 * can start it again.
 */
#include "platform/overlays/ProgressHUD.h"
#include "tests/points/PointsScreenFixture.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/rules/IntegralRuleViewController.h"
#include "ui/points/rules/RuleCell.h"
#include "ui/points/rules/RuleList.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Every value differs, within a rule and from the other rules.
QJsonObject rule(int index) {
    // Index 3 yields "产品3", "0.3g×24粒", "衡康药业3厂", seller points "2.3", shop points "1.3" and
    // switch 1 (3 % 2), which the row test reads as "单品".
    return {{"productsName", QString("产品%1").arg(index)},
            {"spec", QString("0.%1g×24粒").arg(index)},
            {"productsEnterprise", QString("衡康药业%1厂").arg(index)},
            {"integralSwitch", index % 2},
            {"sellerPoint", QString("2.%1").arg(index)},
            {"shopPoint", QString("1.%1").arg(index)}};
}

// The texts of a rule row, top to bottom and left to right.
QStringList rowTexts(QWidget *row) {
    // Labels are sorted by (y, x) so the list follows the on-screen layout rather than child
    // creation order.
    QList<QLabel *> labels = row->findChildren<QLabel *>();
    std::sort(labels.begin(), labels.end(),
              [](QLabel *a, QLabel *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    QStringList texts;
    for (QLabel *label : labels) {
        // Blank labels are dropped so that spacer or unset labels do not shift the expected list.
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Ten rules a page, three pages; a search ("productsEnterprise" or another key) finds nothing when its
// text is "无".
BackendReply rulesReply(const RecordedRequest &request) {
    // The page arrives as text; "2" becomes 2, which makes the loop below emit rule(10) to
    // rule(19).
    const int page = request.fields.value("currentPage").toString().toInt();
    // If any one of the three keys holds "无", the reply is empty, whatever the page.
    for (const char *key : {"productsName", "productsEnterprise", "spec"}) {
        if (request.fields.value(key).toString() == QString("无"))
            return BackendReply::json(
                QJsonObject{{"result", "success"}, {"obj", QJsonArray()}, {"totalpage", 0}});
    }
    QJsonArray list;
    for (int index = 0; index < 10; ++index)
        list.append(rule((page - 1) * 10 + index));
    // A total of 3 pages keeps more to load after pages 1 and 2.
    return BackendReply::json(QJsonObject{{"result", "success"}, {"obj", list}, {"totalpage", 3}});
}

} // namespace

class TestIntegralRuleViewController : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { m_fixture.stop(); }

    void searchByManufacturerPagesOnWithTheSameField() {
        auto *screen = open("2");
        // The first load carries only the user id and page 1, with no search field.
        QCOMPARE(m_fixture.waitForRequest("/mt/getMSCPLP").fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}}));
        RuleList *list = screen->ruleList();
        QTRY_COMPARE(list->tableView()->rowCount(), 10);

        screen->SearchAction();
        SearchPopupView *popup = list->searchView();
        QCOMPARE(popup->title(), QString("查询积分"));
        popup->MenuhideAction();
        // Menu row 1 selects the manufacturer field, which the request below names
        // "productsEnterprise".
        popup->selectMenuRow(1);
        popup->textfield2()->setText("衡康");
        popup->MakeSureAction();
        // The status is checked before the event loop runs, while the loading HUD is still shown.
        QCOMPARE(m_fixture.harness().hud().status, QString("加载中..."));
        const RecordedRequest search = m_fixture.waitForRequest("/mt/getMSCPLP", 2);
        QCOMPARE(search.fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}, {"productsEnterprise", "衡康"}}));
        // Waiting until paging is idle keeps the load-more tap below from meeting a request still
        // in flight.
        QTRY_VERIFY(!list->paging()->isLoading());
        QVERIFY(list->ruleWithParm());

        // The next page must repeat the search field; its ten rows are appended, so the count goes
        // from 10 to 20.
        emit list->tableView()->loadMoreCell()->tapped();
        const RecordedRequest more = m_fixture.waitForRequest("/mt/getMSCPLP", 3);
        QCOMPARE(more.fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "2"}, {"productsEnterprise", "衡康"}}));
        QTRY_COMPARE(list->tableView()->rowCount(), 20);
    }

    void theWheelReachesTheLoadMoreRow() {
        auto *screen = open("2");
        PagedTableView *table = screen->ruleList()->tableView();
        QTRY_COMPARE(table->rowCount(), 10);
        QScrollBar *bar = table->verticalScrollBar();
        // Until the rows are laid out the maximum is 0 and the loop below would end at once.
        QTRY_VERIFY(bar->maximum() > 0); // the rows are laid out
        // A delta of -120 is one wheel notch downward; 60 turns is a bound, and the loop stops
        // once the bar reaches its maximum.
        for (int turn = 0; turn < 60 && bar->value() < bar->maximum(); ++turn) {
            const QPoint at = table->viewport()->rect().center();
            QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(table->viewport(), &wheel);
        }
        QVERIFY(bar->value() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // The load-more row's rectangle in viewport coordinates must overlap the visible area at
        // the bottom.
        const QRect row(table->loadMoreCell()->mapTo(table->viewport(), QPoint()),
                        table->loadMoreCell()->size());
        QVERIFY(table->viewport()->rect().intersects(row));
    }

    void aSearchThatFindsNothingAlertsAndShowsNoLoadMoreRow() {
        auto *screen = open("2");
        RuleList *list = screen->ruleList();
        QTRY_COMPARE(list->tableView()->rowCount(), 10);
        // The spec value "无" makes rulesReply return an empty list with zero pages.
        list->RightButtonAction("产品规格", "无");
        QCOMPARE(m_fixture.waitForRequest("/mt/getMSCPLP", 2).fields.value("spec").toString(), QString("无"));
        QTRY_COMPARE(m_fixture.alertText(), QString("未查询到数据"));
        QCOMPARE(list->tableView()->rowCount(), 0);
        QVERIFY(!list->tableView()->isLoadMoreRowShown());
        QVERIFY(list->tableView()->isEmptyNoteVisible()); // an empty list says so
        QCOMPARE(list->tableView()->emptyNote()->text(), QString("暂无数据"));
    }

    // The list load and the search each have their own message for a "fail" result (status 200)
    // and for a server error (status 500).
    void failuresShowThePlacesMessages_data() {
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("list refused") << false << 200 << "加载数据失败,请重试!";
        QTest::newRow("list network") << false << 500 << "网络异常,请重试!";
        QTest::newRow("search refused") << true << 200 << "查询失败,请重试!";
        QTest::newRow("search network") << true << 500 << "网络超时,请重试!";
    }
    void failuresShowThePlacesMessages() {
        QFETCH(bool, search);
        QFETCH(int, status);
        QFETCH(QString, message);
        auto *screen = open("2");
        RuleList *list = screen->ruleList();
        QTRY_COMPARE(list->tableView()->rowCount(), 10);
        // From here on, every request to the endpoint gets "fail" with the row's status.
        m_fixture.backend().setReply(
            "/mt/getMSCPLP", BackendReply::json(QJsonObject{{"result", "fail"}, {"totalpage", 3}}, status));
        if (search)
            list->RightButtonAction("产品名称", "阿莫西林");
        else
            list->GetRule();
        QTRY_COMPARE(m_fixture.harness().hud().status, message);
        QCOMPARE(m_fixture.harness().hud().mark, ProgressHUD::Mark::Error);
        // A failed reload or search leaves the ten rows already shown in place.
        QCOMPARE(list->tableView()->rowCount(), 10); // the records shown stay
    }

    // The account kind is read from the session for each row: a shop assistant's points or a terminal's.
    void rowsShowEveryValueAndTheSessionsPoints_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("points");
        QTest::newRow("shop assistant") << "1"
                                        << "2.3";
        // "1.0" is a separate row; the test expects it to count as a shop assistant and show the
        // seller points.
        QTest::newRow("shop assistant, 1.0") << "1.0"
                                             << "2.3";
        QTest::newRow("terminal") << "2"
                                  << "1.3";
    }
    void rowsShowEveryValueAndTheSessionsPoints() {
        QFETCH(QString, userType);
        QFETCH(QString, points);
        auto *screen = open(userType);
        PagedTableView *table = screen->ruleList()->tableView();
        QTRY_COMPARE(table->rowCount(), 10);
        QWidget *row = table->rowAt(3);
        QVERIFY(row);
        // Row 3 holds rule(3), so the points are "2.3" for a shop assistant or "1.3" for a
        // terminal; the points label sits between the spec and the manufacturer.
        QCOMPARE(rowTexts(row), QStringList({"产品名称:", "产品3", "产品规格:", "0.3g×24粒", points,
                                             "生产企业:", "衡康药业3厂", "单品标识:", "单品"}));
    }

    void theRowShowsTheAccountsPointsAndPlacesTheName_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("points");
        QTest::newRow("shop assistant") << "1"
                                        << "2.5";
        QTest::newRow("terminal") << "2"
                                  << "1.2";
    }
    void theRowShowsTheAccountsPointsAndPlacesTheName() {
        QFETCH(QString, userType);
        QFETCH(QString, points);
        const bool shopAssistant = userType == "1";
        RuleCell shortName(QJsonObject{{"productsName", "阿莫西林胶囊"},
                                       {"sellerPoint", "2.5"},
                                       {"shopPoint", "1.2"},
                                       {"integralSwitch", 1}},
                           shopAssistant, 375);
        QCOMPARE(shortName.pointsLabel()->text(), points);
        // A name that fits sits at y 15, while the long name below moves up to y 5, is capped at
        // MaxNameHeight and is justified.
        QCOMPARE(shortName.nameLabel()->y(), 15);
        QCOMPARE(shortName.switchLabel()->text(), QString("单品"));
        // This cell has no point fields, and integralSwitch is given as the text "0" rather than a
        // number; it must still read "非单品".
        RuleCell longName(QJsonObject{{"productsName", QString("复方金银花颗粒无蔗糖型").repeated(6)},
                                      {"integralSwitch", "0"}},
                          shopAssistant, 375);
        QCOMPARE(longName.nameLabel()->y(), 5);
        QCOMPARE(longName.nameLabel()->height(), RuleCell::MaxNameHeight);
        QVERIFY(longName.nameLabel()->alignment() & Qt::AlignJustify);
        QCOMPARE(longName.switchLabel()->text(), QString("非单品"));
    }

private:
    IntegralRuleViewController *open(const QString &userType) {
        // open() returns nullptr when the fixture fails to start, so a test that goes on would
        // dereference null.
        if (!m_fixture.start({{"userId", "7"}, {"userType", userType}}))
            return nullptr;
        // The handler is installed before the screen is created so that the screen's first request
        // is answered by rulesReply.
        m_fixture.backend().setHandler("/mt/getMSCPLP", rulesReply);
        auto *screen = new IntegralRuleViewController;
        m_fixture.harness().setRoot(screen);
        return screen;
    }

    PointsScreenFixture m_fixture;
};

QTEST_MAIN(TestIntegralRuleViewController)
#include "tst_integralruleviewcontroller.moc"
