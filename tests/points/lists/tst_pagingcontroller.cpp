#include "ui/points/lists/LoadMoreCell.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <cmath>

namespace {

// A sender that keeps each request for the test to answer.
struct PendingRequest {
    QJsonObject fields;
    BaseEngine::Completion completion;
    BaseEngine::ErrorHandler error;
};

QJsonArray records(int first, int count) {
    QJsonArray list;
    for (int index = first; index < first + count; ++index)
        list.append(QJsonObject{{"id", index}});
    return list;
}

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
    void init() {
        m_pending.clear();
        PagingController::Config config;
        config.path = "/mt/list";
        config.keys = PagingController::ReplyKeys::DataList;
        config.sendsShowCount = true;
        config.baseFields = [] { return QJsonObject{{"userId", "7"}}; };
        m_paging = std::make_unique<PagingController>(config);
        m_paging->setSender([this](const QString &, const QJsonObject &fields, QObject *,
                                   BaseEngine::Completion completion, BaseEngine::ErrorHandler error) {
            m_pending.append({fields, completion, error});
        });
        m_table = std::make_unique<PagedTableView>(m_paging.get(), LoadMoreCell::conLoadMoreCell(),
                                                   [](const QJsonValue &, int, int) { return new QWidget; });
        m_table->resize(375, 600);
    }

    void cleanup() {
        m_table.reset();
        m_paging.reset();
    }

    void pageCountDecidesTheLoadMoreRow_data() {
        QTest::addColumn<QJsonValue>("totalPage");
        QTest::addColumn<bool>("rowShown");
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("1") << QJsonValue(1) << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("2 as number") << QJsonValue(2) << true;
        QTest::newRow("2 as text") << QJsonValue("2") << true;
        QTest::newRow("text that is no number") << QJsonValue("many") << false;
        QTest::newRow("2.0 as text") << QJsonValue("2.0") << true;
        QTest::newRow("beyond int, as number") << QJsonValue(1e300) << true;
        QTest::newRow("below int, as number") << QJsonValue(-1e300) << false;
        // Read as every reply number is: the leading digits of a text, a number clamped to the range of int.
        QTest::newRow("2.9 as text") << QJsonValue("2.9") << true;
        QTest::newRow("2.9 as number") << QJsonValue(2.9) << true;
        QTest::newRow("huge text") << QJsonValue("99999999999") << true;
        QTest::newRow("huge integer") << QJsonValue(qint64(99999999999)) << true;
        QTest::newRow("3e9") << QJsonValue(3e9) << true;
        QTest::newRow("negative text") << QJsonValue("-5") << false;
        QTest::newRow("NaN") << QJsonValue(std::nan("")) << false;
        QTest::newRow("NaN as text") << QJsonValue("NaN") << false;
        QTest::newRow("exponent text reads its leading digits") << QJsonValue("1e308") << false;
        QTest::newRow("bool") << QJsonValue(true) << false;
    }
    void pageCountDecidesTheLoadMoreRow() {
        QFETCH(QJsonValue, totalPage);
        QFETCH(bool, rowShown);
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 3), totalPage));
        QCOMPARE(m_paging->count(), 3);
        QCOMPARE(m_table->isLoadMoreRowShown(), rowShown);
        QCOMPARE(m_table->rowCount(), 3);
    }

    void firstPageReplacesLaterPagesAppendAndTheLastPageHidesTheRow() {
        m_paging->loadFirstPage();
        QCOMPARE(m_pending.at(0).fields,
                 QJsonObject({{"userId", "7"}, {"currentPage", "1"}, {"showCount", "10"}}));
        answer(0, dataListReply(records(0, 10), 3));
        QVERIFY(m_paging->loadMore());
        QCOMPARE(m_pending.at(1).fields.value("currentPage").toString(), QString("2"));
        answer(1, dataListReply(records(10, 10), 3));
        QCOMPARE(m_paging->count(), 20);
        QVERIFY(m_table->isLoadMoreRowShown());
        QVERIFY(m_paging->loadMore());
        answer(2, dataListReply(records(20, 4), 3));
        QCOMPARE(m_paging->count(), 24);
        QCOMPARE(m_paging->records().at(23).toObject().value("id").toInt(), 23);
        QVERIFY(!m_table->isLoadMoreRowShown());
        QVERIFY(!m_paging->loadMore());

        // A new first page (a new filter) replaces all of it.
        m_paging->loadFirstPage(QJsonObject{{"startTime", "2025-01-01 00:00:01"}});
        QCOMPARE(m_pending.at(3).fields.value("currentPage").toString(), QString("1"));
        answer(3, dataListReply(records(100, 2), 1));
        QCOMPARE(m_paging->count(), 2);
        QCOMPARE(m_paging->records().at(0).toObject().value("id").toInt(), 100);
    }

    void aSecondTapWhileLoadingSendsNothingAndTheRowSaysSo() {
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 10), 3));
        tapLoadMore();
        tapLoadMore();
        QCOMPARE(m_pending.size(), 2);
        QCOMPARE(m_table->loadMoreCell()->displayText(), LoadMoreCell::LoadingText);
    }

    void aFailedLoadMoreResetsTheRowAndARetryAsksTheSamePage() {
        m_paging->loadFirstPage(QJsonObject{{"startTime", "a"}, {"endTime", "b"}});
        answer(0, dataListReply(records(0, 10), 3));
        tapLoadMore();
        QSignalSpy failed(m_paging.get(), &PagingController::failed);
        m_pending.at(1).error(NetworkError{});
        QCOMPARE(failed.size(), 1);
        QCOMPARE(m_table->loadMoreCell()->displayText(), LoadMoreCell::MoreText);
        QCOMPARE(m_paging->count(), 10);
        tapLoadMore();
        QCOMPARE(m_pending.size(), 3);
        QCOMPARE(m_pending.at(2).fields.value("currentPage").toString(), QString("2"));
        QCOMPARE(m_pending.at(2).fields.value("startTime").toString(), QString("a"));
    }

    void aSupersededReplyChangesNothing() {
        m_paging->loadFirstPage();
        answer(0, dataListReply(records(0, 10), 3));
        tapLoadMore();                                                         // page 2 of the plain list
        m_paging->loadFirstPage(QJsonObject{{"productsName", "阿莫西林"}}, 1); // a search overtakes it
        QSignalSpy replied(m_paging.get(), &PagingController::replied);
        answer(1, dataListReply(records(10, 10), 3));
        m_pending.at(1).error(NetworkError{});
        QCOMPARE(replied.size(), 0);
        QCOMPARE(m_paging->count(), 10);
        QVERIFY(m_paging->isLoading());
        answer(2, dataListReply(records(50, 1), 1));
        QCOMPARE(m_paging->count(), 1);
        QCOMPARE(m_paging->mode(), 1);
    }

    void objListsTakeRecordsOnlyOnSuccessButAlwaysReadTheCount() {
        PagingController::Config config;
        config.path = "/mt/getMSCPLP";
        config.keys = PagingController::ReplyKeys::Obj;
        PagingController paging(config);
        QList<PendingRequest> pending;
        paging.setSender([&](const QString &, const QJsonObject &fields, QObject *, BaseEngine::Completion c,
                             BaseEngine::ErrorHandler e) {
            pending.append({fields, c, e});
        });
        paging.loadFirstPage();
        QVERIFY(!pending.at(0).fields.contains("showCount"));
        pending.at(0).completion(
            QJsonObject{{"result", "success"}, {"obj", records(0, 10)}, {"totalpage", 2}});
        QVERIFY(paging.loadMore());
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
    void answer(int index, const QJsonObject &reply) { m_pending.at(index).completion(reply); }
    void tapLoadMore() { emit m_table->loadMoreCell()->tapped(); }

    std::unique_ptr<PagingController> m_paging;
    std::unique_ptr<PagedTableView> m_table;
    QList<PendingRequest> m_pending;
};

QTEST_MAIN(TestPagingController)
#include "tst_pagingcontroller.moc"
