/*
 * Tests the paging controller together with the paged table view that shows its records. Before
 * each test, init builds a fresh controller whose sender only stores each request in m_pending and
 * never reaches a network. A test then answers or fails any request by its index, in any order,
 * through that request's completion or error handler. The table's row callbacks count the cells
 * they create and the heights they are asked for, so tests can check that only the rows in sight
 * are built. The tests cover how the page count is read, how first pages replace records and later
 * pages append, the loading state, replies that arrive after a newer request, the empty note,
 * blocked touches and replies whose records sit under "obj".
 */
#include "ui/points/lists/LoadMoreCell.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

namespace {

// Every row's height, from both rows.height and estimatedHeight. The scrolling arithmetic depends
// on it: a 600-high view holds 600 / 60 = 10 whole rows.
constexpr int RowHeight = 60;

// A row that shows its record's id; the list counts the cells it makes and the heights it asks.
class IdCell : public TableViewCell {
public:
    // The identifier matches rows.identifier, the one the table is given for its record rows.
    IdCell()
        : TableViewCell(QStringLiteral("id"))
        , label(new QLabel(this)) {}
    // A child of the cell. The cell callback sets its text, and shown() reads it back.
    QLabel *label;
};

// A sender that keeps each request for the test to answer.
struct PendingRequest {
    // The request fields the controller built, with its base fields and page number merged in.
    QJsonObject fields;
    // Called with a reply object to deliver that request's answer to the controller.
    BaseEngine::Completion completion;
    // Called with a NetworkError to make that request fail.
    BaseEngine::ErrorHandler error;
};

// Builds count records whose ids run from first to first + count - 1. For example, records(10, 10)
// gives ids 10 to 19, so after appending, each id equals its position in the list.
QJsonArray records(int first, int count) {
    QJsonArray list;
    for (int index = first; index < first + count; ++index)
        list.append(QJsonObject{{"id", index}});
    return list;
}

// Leaves "totalPage" out when it is undefined, which is how the "missing" data row is sent.
QJsonObject dataListReply(const QJsonArray &list, const QJsonValue &totalPage) {
    QJsonObject reply{{"dataList", list}};
    if (!totalPage.isUndefined())
        reply.insert("totalPage", totalPage);
    return reply;
}

} // namespace

class TestPagingController : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so every test starts with no requests, no records and zeroed
    // counters.
    void init() {
        // Clearing the stored requests makes each test's first request index 0.
        m_pending.clear();
        PagingController::Config config;
        config.path = "/mt/list";
        config.keys = PagingController::ReplyKeys::DataList;
        // Makes requests carry showCount. The first page is seen sending "10".
        config.sendsShowCount = true;
        // Merged into every request; the first page's fields show userId "7" beside the page
        // fields.
        config.baseFields = [] { return QJsonObject{{"userId", "7"}}; };
        m_paging = std::make_unique<PagingController>(config);
        // The path and context object are ignored. Each request only waits in m_pending for the
        // test to settle it.
        m_paging->setSender([this](const QString &, const QJsonObject &fields, QObject *,
                                   BaseEngine::Completion completion, BaseEngine::ErrorHandler error) {
            m_pending.append({fields, completion, error});
        });
        m_cellsMade = 0;
        m_heightsAsked = 0;
        PagedTableView::Rows rows;
        rows.identifier = QStringLiteral("id");
        // Counts each height request, so tests can check that heights are asked only for rows in
        // sight or for a replaced row.
        rows.height = [this](const QJsonValue &, int) {
            ++m_heightsAsked;
            return RowHeight;
        };
        // A new IdCell is made, and counted, only when no reused cell is passed in. A reused cell
        // just gets the new record's id as its text.
        rows.cell = [this](TableViewCell *reused, const QJsonValue &record, int, int) -> TableViewCell * {
            auto *cell = static_cast<IdCell *>(reused);
            if (!cell) {
                cell = new IdCell;
                ++m_cellsMade;
            }
            cell->label->setText(QString::number(record.toObject().value("id").toInt()));
            return cell;
        };
        rows.estimatedHeight = RowHeight;
        // The table is given a raw pointer to the controller, which it follows for records and
        // loading state.
        m_table = std::make_unique<PagedTableView>(m_paging.get(), LoadMoreCell::conLoadMoreCell(), rows);
        // The 600-pixel height is the viewport the ten-thousand-record test computes with.
        m_table->resize(375, 600);
        m_table->show();
    }

    void cleanup() {
        // The table holds a raw pointer to the controller, so it is destroyed first.
        m_table.reset();
        m_paging.reset();
    }

    void pageCountDecidesTheLoadMoreRow_data() {
        QTest::addColumn<QJsonValue>("totalPage");
        QTest::addColumn<bool>("rowShown");
        // The row is shown only when the count read from totalPage exceeds the one page just
        // loaded. Zero, one, missing, null and non-numeric values all mean no further page.
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("1") << QJsonValue(1) << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("2 as number") << QJsonValue(2) << true;
        QTest::newRow("2 as text") << QJsonValue("2") << true;
        QTest::newRow("text that is no number") << QJsonValue("many") << false;
        QTest::newRow("2.0 as text") << QJsonValue("2.0") << true;
        // 1e300 is clamped to the largest int, which leaves more pages. -1e300 is clamped to the
        // smallest int, which leaves none.
        QTest::newRow("beyond int, as number") << QJsonValue(1e300) << true;
        QTest::newRow("below int, as number") << QJsonValue(-1e300) << false;
        // Read as every reply number is: the leading digits of a text, a number clamped to the range of int.
        QTest::newRow("2.9 as text") << QJsonValue("2.9") << true;
        QTest::newRow("2.9 as number") << QJsonValue(2.9) << true;
        QTest::newRow("huge text") << QJsonValue("99999999999") << true;
        QTest::newRow("huge integer") << QJsonValue(qint64(99999999999)) << true;
        QTest::newRow("3e9") << QJsonValue(3e9) << true;
        QTest::newRow("negative text") << QJsonValue("-5") << false;
        // NaN, as a number or as text, counts as no further page.
        QTest::newRow("NaN") << QJsonValue(std::nan("")) << false;
        QTest::newRow("NaN as text") << QJsonValue("NaN") << false;
        QTest::newRow("exponent text reads its leading digits") << QJsonValue("1e308") << false;
        QTest::newRow("bool") << QJsonValue(true) << false;
    }
    void pageCountDecidesTheLoadMoreRow() {
        QFETCH(QJsonValue, totalPage);
        QFETCH(bool, rowShown);
        m_paging->loadFirstPage();
        // The first page's request is always index 0, since init cleared the stored requests.
        answer(0, dataListReply(records(0, 3), totalPage));
        QCOMPARE(m_paging->count(), 3);
        QCOMPARE(m_table->isLoadMoreRowShown(), rowShown);
        // The row count covers records only; the load-more row is reported separately.
        QCOMPARE(m_table->rowCount(), 3);
    }

    void firstPageReplacesLaterPagesAppendAndTheLastPageHidesTheRow() {
        m_paging->loadFirstPage();
        // Page numbers and showCount go out as text, next to the base field.
        QCOMPARE(m_pending.at(0).fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}, {"showCount", "10"}}));
        // With totalPage 3 and page 1 loaded, pages 2 and 3 remain.
        answer(0, dataListReply(records(0, 10), 3));
        QVERIFY(m_paging->loadMore());
        QCOMPARE(m_pending.at(1).fields.value("currentPage").toString(), QString("2"));
        answer(1, dataListReply(records(10, 10), 3));
        QCOMPARE(m_paging->count(), 20);
        QVERIFY(m_table->isLoadMoreRowShown());
        QVERIFY(m_paging->loadMore());
        // Page 3 of 3 brings 4 records, so 10 + 10 + 4 = 24. loadMore then refuses because no page
        // is left.
        answer(2, dataListReply(records(20, 4), 3));
        QCOMPARE(m_paging->count(), 24);
        QCOMPARE(m_paging->records().at(23).toObject().value("id").toInt(), 23);
        QVERIFY(!m_table->isLoadMoreRowShown());
        QVERIFY(!m_paging->loadMore());

        // A new first page (a new filter) replaces all of it.
        m_paging->loadFirstPage(QJsonObject{{"startTime", "2025-01-01 00:00:01"}});
        // Index 3, because the first page and two load-mores came before it.
        QCOMPARE(m_pending.at(3).fields.value("currentPage").toString(), QString("1"));
        // totalPage 1: the new filter's single page replaces all 24 records with 2.
        answer(3, dataListReply(records(100, 2), 1));
        QCOMPARE(m_paging->count(), 2);
        QCOMPARE(m_paging->records().at(0).toObject().value("id").toInt(), 100);
    }

    void aSecondTapWhileLoadingSendsNothingAndTheRowSaysSo() {
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 10), 3));
        tapLoadMore();
        tapLoadMore();
        // The first page plus one load-more. The second tap, made while the first load-more runs,
        // sends nothing.
        QCOMPARE(m_pending.size(), 2);
        QCOMPARE(m_table->loadMoreCell()->displayText(), LoadMoreCell::LoadingText);
    }

    void aFailedLoadMoreResetsTheRowAndARetryAsksTheSamePage() {
        m_paging->loadFirstPage(QJsonObject{{"startTime", "a"}, {"endTime", "b"}});
        answer(0, dataListReply(records(0, 10), 3));
        tapLoadMore();
        // The spy is made after the first tap, so it counts only the coming failure.
        QSignalSpy failed(m_paging.get(), &PagingController::failed);
        m_pending.at(1).error(NetworkError{});
        QCOMPARE(failed.size(), 1);
        // A failed load-more puts the row back to its idle text and keeps the 10 records already
        // shown.
        QCOMPARE(m_table->loadMoreCell()->displayText(), LoadMoreCell::MoreText);
        QCOMPARE(m_paging->count(), 10);
        tapLoadMore();
        QCOMPARE(m_pending.size(), 3);
        // The retry asks page 2 again, so the page number moves forward only when a reply
        // succeeds.
        QCOMPARE(m_pending.at(2).fields.value("currentPage").toString(), QString("2"));
        // Filter fields given to loadFirstPage stay in the later load-more requests.
        QCOMPARE(m_pending.at(2).fields.value("startTime").toString(), QString("a"));
    }

    void aSupersededReplyChangesNothing() {
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 10), 3));
        tapLoadMore();                                                         // page 2 of the plain list
        // The second argument sets the mode, read back after the search's reply.
        m_paging->loadFirstPage(QJsonObject{{"productsName", "阿莫西林"}}, 1); // a search overtakes it
        QSignalSpy replied(m_paging.get(), &PagingController::replied);
        // Index 1 is the overtaken page-2 request. Neither its answer nor its failure is applied,
        // and the controller keeps loading for index 2.
        answer(1, dataListReply(records(10, 10), 3));
        m_pending.at(1).error(NetworkError{});
        QCOMPARE(replied.size(), 0);
        QCOMPARE(m_paging->count(), 10);
        QVERIFY(m_paging->isLoading());
        // The current request's reply replaces the list, and the mode it was loaded with sticks.
        answer(2, dataListReply(records(50, 1), 1));
        QCOMPARE(m_paging->count(), 1);
        QCOMPARE(m_paging->mode(), 1);
    }

    void aFailedFirstPageLeavesNoLoadMoreRowAndNoNote() {
        // The empty note only appears when the table is told to show it.
        m_table->setShowsEmptyNote(true);
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 10), 3));
        QVERIFY(m_table->isLoadMoreRowShown());
        QVERIFY(!m_table->isEmptyNoteVisible());
        // A new date range empties the list at once; its first page fails.
        m_paging->clearRecords();
        m_paging->loadFirstPage(QJsonObject{{"startTime", "2025-01-01 00:00:01"}});
        // Index 1 is the new range's first page. It fails after clearRecords has already emptied
        // the list.
        m_pending.at(1).error(NetworkError{});
        QCOMPARE(m_table->rowCount(), 0);
        QVERIFY(!m_table->isLoadMoreRowShown());
        QVERIFY(!m_paging->loadMore());          // no page 2 of a range whose page 1 never came
        QVERIFY(!m_table->isEmptyNoteVisible()); // the back end never said there was nothing
        // The next first page that brings nothing says so.
        m_paging->loadFirstPage(QJsonObject{{"startTime", "2025-01-02 00:00:01"}});
        // An empty list with totalPage 0 is the reply that shows the note.
        answer(2, dataListReply(QJsonArray(), 0));
        QVERIFY(m_table->isEmptyNoteVisible());
        QCOMPARE(m_table->emptyNote()->text(), QString("暂无数据"));
    }

    // The note after each sequence of loads: "empty" and "records" are first pages answered with nothing
    // and with records, "more" a load-more answered with records, "load" a first page still running,
    // "fail" and "failMore" a first page and a load-more that failed.
    void theEmptyNoteFollowsOnlyReplies_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("noteShown");
        QTest::newRow("a reply with no records") << QStringList{"empty"} << true;
        QTest::newRow("a reply with records") << QStringList{"records"} << false;
        QTest::newRow("the first load still running") << QStringList{"load"} << false;
        QTest::newRow("a new load after an empty reply, still running")
            << QStringList{"empty", "load"} << false;
        QTest::newRow("a first page that failed") << QStringList{"fail"} << false;
        QTest::newRow("a failure after an empty reply") << QStringList{"empty", "fail"} << false;
        QTest::newRow("an empty reply after a failure") << QStringList{"fail", "empty"} << true;
        QTest::newRow("a failed load-more keeps the records") << QStringList{"records", "failMore"} << false;
        QTest::newRow("records after an empty reply") << QStringList{"empty", "records"} << false;
        QTest::newRow("an empty first page after records and more")
            << QStringList{"records", "more", "empty"} << true;
    }
    void theEmptyNoteFollowsOnlyReplies() {
        QFETCH(QStringList, steps);
        QFETCH(bool, noteShown);
        m_table->setShowsEmptyNote(true);
        for (const QString &step : steps) {
            // "more" and "failMore" ask for the next page. Every other step clears the list and
            // asks for a new first page.
            if (step == "more" || step == "failMore") {
                QVERIFY(m_paging->loadMore());
            } else {
                m_paging->clearRecords(); // a new filter empties the list at once
                m_paging->loadFirstPage();
            }
            // The request the step just sent. A "load" step leaves it unanswered, so it is still
            // running when the note is checked.
            const PendingRequest &request = m_pending.last();
            if (step == "empty")
                request.completion(dataListReply(QJsonArray(), 0));
            else if (step == "records" || step == "more")
                request.completion(dataListReply(records(m_paging->count(), 10), 3));
            else if (step.startsWith("fail"))
                request.error(NetworkError{});
        }
        // Only the outcome of the last request decides the note, as the data rows list.
        QCOMPARE(m_table->isEmptyNoteVisible(), noteShown);
        if (noteShown)
            QCOMPARE(m_table->emptyNote()->text(), QString("暂无数据"));
    }

    // While the list's touches are blocked (a filter loads under its HUD) a click on the load-more row asks
    // for nothing and leaves its text; once they come back a click asks for the next page.
    void theLoadMoreRowIgnoresClicksWhileTouchesAreBlocked() {
        // Mouse clicks need a window that is shown on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 3), 2));
        LoadMoreCell *row = m_table->loadMoreCell();
        QVERIFY(row->isVisible());
        m_table->setTouchesEnabled(false);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // Lets any queued handling of the click run before checking that nothing was sent.
        QTest::qWait(50);
        QCOMPARE(m_pending.size(), 1);
        QCOMPARE(row->displayText(), LoadMoreCell::MoreText);
        QVERIFY(!m_paging->isLoading());
        m_table->setTouchesEnabled(true);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // Retried until the click's handling has sent the request.
        QTRY_COMPARE(m_pending.size(), 2);
        QCOMPARE(m_pending.at(1).fields.value("currentPage").toString(), QString("2"));
        QCOMPARE(row->displayText(), LoadMoreCell::LoadingText);
    }

    void tenThousandRecordsMakeOnlyTheRowsInSight() {
        m_paging->loadFirstPage();
        // totalPage 2 keeps the load-more row after the 10000th record.
        answer(0, dataListReply(records(0, 10000), 2));
        // 600 / 60 + 1 = 11: ten whole rows plus one partly shown when the view is not scrolled to
        // a row edge.
        const int inSight = 600 / RowHeight + 1;
        QVERIFY2(m_cellsMade <= inSight, qPrintable(QString::number(m_cellsMade)));
        QVERIFY2(m_heightsAsked <= inSight, qPrintable(QString::number(m_heightsAsked)));
        QCOMPARE(shown(0), QString("0"));
        // A row far out of sight has no widget at all.
        QVERIFY(!m_table->rowAt(inSight + 1));

        // Scrolling to the end shows the last records and the load-more row with the same few cells.
        QScrollBar *bar = m_table->verticalScrollBar();
        // Steps of 450 are shorter than the 600-pixel view, so every row passes through sight on
        // the way down.
        for (int value = 0; value <= bar->maximum(); value += 450)
            bar->setValue(value);
        bar->setValue(bar->maximum());
        // 10000 rows of 60 plus the 50-high load-more row, less the 600-high view: 599450.
        QCOMPARE(bar->maximum(), 10000 * RowHeight + 50 - 600);
        QVERIFY2(m_cellsMade <= inSight + 1, qPrintable(QString::number(m_cellsMade)));
        QCOMPARE(shown(9999), QString("9999"));
        // The last record sits right above the load-more row: y = 600 - 50 - 60 = 490.
        QCOMPARE(m_table->rowAt(9999)->geometry(), QRect(0, 600 - 50 - RowHeight, 375, RowHeight));
        QVERIFY(m_table->loadMoreCell()->isVisible());
        // The 50-high load-more row fills the bottom of the view, from y 550 to 600.
        QCOMPARE(m_table->loadMoreCell()->geometry(), QRect(0, 550, 375, 50));
    }

    void aPageAddsItsRowsAndAReplacedRecordRedrawsOnlyItsRow() {
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 5), 2));
        // Kept so the test can check that rows already shown keep their widgets.
        QWidget *second = m_table->rowAt(1);
        QWidget *third = m_table->rowAt(2);
        const int made = m_cellsMade;
        QVERIFY(m_paging->loadMore());
        // Page 2 of 2 brings ids 5 to 7.
        answer(1, dataListReply(records(5, 3), 2));
        QCOMPARE(m_table->rowCount(), 8);
        QCOMPARE(m_cellsMade, made + 3); // the new rows only
        QCOMPARE(m_table->rowAt(1), second);
        QCOMPARE(shown(7), QString("7"));
        // Rows are stacked at fixed heights: 7 * 60 = 420.
        QCOMPARE(m_table->rowAt(7)->y(), 7 * RowHeight);

        const int asked = m_heightsAsked;
        // Replacing one record asks one height and redraws that row's own widget with id 102. No
        // cell is made.
        m_paging->replaceRecord(2, QJsonObject{{"id", 102}});
        QCOMPARE(m_heightsAsked, asked + 1);
        QCOMPARE(m_table->rowAt(1), second);
        QCOMPARE(shown(2), QString("102"));
        QCOMPARE(m_table->rowAt(2), third); // its own cell, shown anew
        QCOMPARE(m_cellsMade, made + 3);
    }

    void objListsTakeRecordsOnlyOnSuccessButAlwaysReadTheCount() {
        PagingController::Config config;
        config.path = "/mt/getMSCPLP";
        config.keys = PagingController::ReplyKeys::Obj;
        // Obj lists read records from "obj", the page count from "totalpage" and success from
        // "result".
        PagingController paging(config);
        QList<PendingRequest> pending;
        paging.setSender([&](const QString &, const QJsonObject &fields, QObject *, BaseEngine::Completion c,
                             BaseEngine::ErrorHandler e) {
            pending.append({fields, c, e});
        });
        paging.loadFirstPage();
        // sendsShowCount is left unset here, so no showCount is sent.
        QVERIFY(!pending.at(0).fields.contains("showCount"));
        pending.at(0).completion(
            QJsonObject{{"result", "success"}, {"obj", records(0, 10)}, {"totalpage", 2}});
        QVERIFY(paging.loadMore());
        // A "fail" result refuses the records, yet its totalpage of 3 is still read.
        pending.at(1).completion(QJsonObject{{"result", "fail"}, {"obj", records(10, 10)}, {"totalpage", 3}});
        // The refused page is given back: the count still says more pages remain, and the next tap asks
        // page 2 again.
        QCOMPARE(paging.count(), 10);
        QVERIFY(paging.hasMore());
        QCOMPARE(paging.pageNo(), 1);
        QVERIFY(paging.loadMore());
        QCOMPARE(pending.at(2).fields.value("currentPage").toString(), QString("2"));
    }

private:
    // Delivers a reply to the stored request of that index.
    void answer(int index, const QJsonObject &reply) { m_pending.at(index).completion(reply); }
    // Emits the row's signal directly, as a tap would, without a mouse click.
    void tapLoadMore() { emit m_table->loadMoreCell()->tapped(); }
    // The id the row of that index shows; empty when the row is out of sight.
    QString shown(int index) const {
        auto *cell = static_cast<IdCell *>(m_table->rowAt(index));
        return cell ? cell->label->text() : QString();
    }

    // Reset in cleanup, after the table.
    std::unique_ptr<PagingController> m_paging;
    std::unique_ptr<PagedTableView> m_table;
    QList<PendingRequest> m_pending;
    int m_cellsMade = 0;
    int m_heightsAsked = 0;
};

// Builds the application object and runs every private slot as a test.
QTEST_MAIN(TestPagingController)
#include "tst_pagingcontroller.moc"
