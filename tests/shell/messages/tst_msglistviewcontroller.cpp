#include "MessageFixture.h"

#include "core/UnreadCount.h"
#include "platform/input/Pasteboard.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/TableView.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/HeldDatabaseFile.h"
#include "ui/shell/messages/MsgListCell.h"
#include "ui/shell/messages/MsgListViewController.h"
#include "ui/shell/messages/RowPressGesture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextDocument>

#include <optional>

using namespace MessageFixture;

// The list of one category: row text and links, the star and its favourite copies, the option menu's
// copy, delete and delete all, and the unread count.
class TestMsgListViewController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowText_data();
    void rowText();
    void longRowTextGetsAllItsLines_data();
    void longRowTextGetsAllItsLines();
    void firstAddressStaysForTheScreen();
    void stripKeepsClearOfTheRowsRightEdge();
    void detailUrl_data();
    void detailUrl();
    void tapOpensTheFirstLink();
    void starringMakesOneCopy();
    void unstarringInFavouritesClearsTheSourceStar();
    void deletingAStarredSourceKeepsItsCopy();
    void deletingOneFavouriteClearsOnlyItsSourcesStar();
    void deleteAll_data();
    void deleteAll();
    void openingMarksReadAndRecounts_data();
    void openingMarksReadAndRecounts();
    void copyPutsThePlainText();
    void holdingTheMouseOpensTheMenu();
    void draggingScrollsWithoutOpening();
    void onlyTheMessagesInSightHaveRows();
    void aStarWhileTheRestIsReadStays();
    void editsWhileTheRestIsReadAreKept_data();
    void editsWhileTheRestIsReadAreKept();
    void editsWhileTheFirstRowsAreReadAgainStay_data();
    void editsWhileTheFirstRowsAreReadAgainStay();
    void aStarShownOffOnAStarredMessageMakesNoSecondCopy();
    void unreadableMessagesAreSaidAndReadAgainOnReturn_data();
    void unreadableMessagesAreSaidAndReadAgainOnReturn();
    void aStarOrADeleteChangesOnlyTheRowsItTouches();
    void aReusedRowShowsOnlyItsOwnMessage();
    void aRowTheListMovesWhileHeldIsNeitherTapNorLongPress();

private:
    MsgListViewController *open(qint64 type);
    void choose(MsgListViewController *list, int row, int index);
    void storeFiveHundred();

    std::unique_ptr<AppHarness> m_harness;
    QPointer<ViewController> m_root;
};

void TestMsgListViewController::init() {
    m_harness = std::make_unique<AppHarness>();
    logIn();
    Storyboard &board = Storyboard::main();
    board.clear();
    board.registerScene("MsgDetailViewController", [] {
        auto *screen = new StandInScreen;
        screen->setObjectName("detail");
        return screen;
    });
    board.registerSegue("to_msgdetail", "MsgDetailViewController", SegueKind::Push);
}

void TestMsgListViewController::cleanup() {
    m_harness.reset();
    UserDefaults::resetStandard();
}

MsgListViewController *TestMsgListViewController::open(qint64 type) {
    auto *list = new MsgListViewController;
    list->setType(type);
    m_root = m_harness->showOver(list, "categories");
    settleDatabase();
    return list;
}

// Long-presses the row and picks the menu row.
void TestMsgListViewController::choose(MsgListViewController *list, int row, int index) {
    list->longPressAtRow(row);
    AppHarness::settle();
    QVERIFY(list->msgOptionsMenu() && list->msgOptionsMenu()->isShown());
    QTest::mouseClick(list->msgOptionsMenu()->rowButton(index), Qt::LeftButton);
    AppHarness::settle();
}

void TestMsgListViewController::rowText_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::newRow("no link") << "第一行<BR>第二行<br />第三行"
                             << "第一行\n第二行\n第三行"
                             << "0";
    QTest::newRow("one link") << "详见#url#www.a.cn#/url#。"
                              << "详见信息详情。"
                              << "www.a.cn";
    QTest::newRow("two links") << "#url#www.a.cn#/url# 和 #url#https://b.cn#/url#"
                               << "信息详情 和 信息详情"
                               << "www.a.cn";
    QTest::newRow("markup-like text") << "<b>粗</b>&amp;#url#a.cn#/url#"
                                      << "<b>粗</b>&amp;信息详情"
                                      << "a.cn";
}

void TestMsgListViewController::rowText() {
    QFETCH(QString, content);
    QFETCH(QString, text);
    QFETCH(QString, address);
    const int id = store(1, content, "2026-12-01 10:00:00", "积分系统");
    MsgListViewController *list = open(1);
    QCOMPARE(list->msglistArray().size(), 1);
    QCOMPARE(list->keyDic().value(QString::number(id)), address);
    QLabel *label = list->rowTextLabel(0);
    QVERIFY(label);
    if (address == "0") {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
        return;
    }
    // Only the first "信息详情" is styled; everything else is the message's own text, escaped.
    QCOMPARE(label->textFormat(), Qt::RichText);
    QCOMPARE(label->text().count("<span"), 1);
    QTextDocument shown;
    shown.setHtml(label->text());
    QCOMPARE(shown.toPlainText(), text);
}

void TestMsgListViewController::longRowTextGetsAllItsLines_data() {
    QTest::addColumn<QString>("content");
    QTest::newRow("plain")
        << QString("积分规则将于1月1日调整,请查看积分规则调整公告并按新规则扫码上传,谢谢配合。").repeated(2);
    QTest::newRow("link at the end")
        << "积分规则将于1月1日调整,请查看'积分规则调整公告':#url#www.a.cn/n/3.html#/url#";
}

// The row is as high as its text in the label's own font: no line of it is cut off.
void TestMsgListViewController::longRowTextGetsAllItsLines() {
    QFETCH(QString, content);
    store(3, content, "2026-12-01 10:00:00", "客服中心");
    MsgListViewController *list = open(3);
    QLabel *label = list->rowTextLabel(0);
    QVERIFY(label && label->isVisible());
    QVERIFY(label->heightForWidth(label->width()) > label->fontMetrics().height()); // it wraps
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
}

// The time keeps the text's margin from the grey row's right edge, shows whole, and the sender ends before
// it.
void TestMsgListViewController::stripKeepsClearOfTheRowsRightEdge() {
    store(1, "积分", "2026-12-31 23:59:59", "积分系统管理中心");
    MsgListViewController *list = open(1);
    QWidget *background = list->rowView(0)->findChild<QWidget *>("msgRowBackground");
    auto *time = list->rowView(0)->findChild<QLabel *>("msgTime");
    auto *sender = list->rowView(0)->findChild<QLabel *>("msgSender");
    QVERIFY(background && time && sender);
    QCOMPARE(time->text(), QString("2026-12-31 23:59:59"));
    const QRect timeInRow(time->mapTo(background, QPoint(0, 0)), time->size());
    QCOMPARE(background->width() - 1 - timeInRow.right(), list->rowTextLabel(0)->x());
    QVERIFY(time->width() >= time->fontMetrics().horizontalAdvance(time->text()));
    QVERIFY(sender->geometry().right() < time->geometry().left());
}

void TestMsgListViewController::firstAddressStaysForTheScreen() {
    MsgListViewController list;
    OfMessage message;
    message.keyid = 7;
    message.content = "#url#first.cn#/url#";
    list.DisposeData(message);
    message.content = "#url#second.cn#/url#";
    QCOMPARE(list.DisposeData(message), QString("信息详情"));
    QCOMPARE(list.keyDic().value("7"), QString("first.cn"));
}

void TestMsgListViewController::detailUrl_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("bare host") << "www.a.cn"
                               << "http://www.a.cn" << true;
    QTest::newRow("http") << "http://a.cn/p?id=1"
                          << "http://a.cn/p?id=1" << true;
    QTest::newRow("https") << "https://a.cn"
                           << "https://a.cn" << true;
    QTest::newRow("scheme starting http") << "httpx://a.cn"
                                          << "httpx://a.cn" << false;
    QTest::newRow("script") << "javascript:alert(1)"
                            << "http://javascript:alert(1)" << false;
}

void TestMsgListViewController::detailUrl() {
    QFETCH(QString, address);
    QFETCH(QString, url);
    QFETCH(bool, opens);
    QCOMPARE(MsgListViewController::detailUrl(address), url);
    QCOMPARE(MsgListViewController::isOpenableUrl(url), opens);
}

void TestMsgListViewController::tapOpensTheFirstLink() {
    store(2, "无链接", "2026-12-01 10:00:00");
    store(2, "#url#www.a.cn#/url# #url#https://b.cn#/url#", "2026-12-02 10:00:00");
    MsgListViewController *list = open(2);
    QTest::mouseClick(list->rowView(1), Qt::LeftButton, {}, QPoint(20, 10));
    AppHarness::settle();
    QCOMPARE(m_harness->topViewController(), list);
    QTest::mouseClick(list->rowView(0), Qt::LeftButton, {}, QPoint(20, 10));
    auto *detail = m_harness->waitForTop<StandInScreen>();
    QVERIFY(detail);
    QCOMPARE(detail->objectName(), QString("detail"));
    QCOMPARE(detail->webUrl, QString("http://www.a.cn"));
}

void TestMsgListViewController::starringMakesOneCopy() {
    const int id = store(1, "积分", "2026-12-01 10:00:00");
    MsgListViewController *list = open(1);
    QTest::mouseClick(list->starButton(0), Qt::LeftButton);
    AppHarness::settle();
    QCOMPARE(messages(4).size(), 1);
    const OfMessage copy = messages(4).first();
    QCOMPARE(copy.msgid, qint64(id));
    QCOMPARE(copy.iscollect, qint64(1));
    QCOMPARE(copy.content, QString("积分"));
    QCOMPARE(byId(id, 1).iscollect, qint64(1));
    QCOMPARE(list->msglistArray().first().iscollect, qint64(1));
    QCOMPARE(list->starButton(0)->icon().pixmap(20).toImage(),
             QIcon(":/images/messages/scstar.png").pixmap(20).toImage());

    // A second tap on the same row takes the star back instead of writing a second copy.
    QTest::mouseClick(list->starButton(0), Qt::LeftButton);
    AppHarness::settle();
    QVERIFY(messages(4).isEmpty());
    QCOMPARE(byId(id, 1).iscollect, qint64(0));
}

void TestMsgListViewController::unstarringInFavouritesClearsTheSourceStar() {
    const int id = store(1, "积分", "2026-12-01 10:00:00");
    MsgListViewController *points = open(1);
    QTest::mouseClick(points->starButton(0), Qt::LeftButton);
    AppHarness::settle();

    auto *favourites = new MsgListViewController;
    favourites->setType(4);
    m_harness->navigationController()->pushViewController(favourites, false);
    AppHarness::settle();
    QCOMPARE(favourites->msglistArray().size(), 1);
    choose(favourites, 0, 1); // "取消收藏"
    QVERIFY(favourites->msglistArray().isEmpty());
    QVERIFY(messages(4).isEmpty());

    m_harness->navigationController()->popViewController(false);
    AppHarness::settle();
    QCOMPARE(points->msglistArray().first().iscollect, qint64(0));
    QCOMPARE(byId(id, 1).iscollect, qint64(0));
}

void TestMsgListViewController::deletingAStarredSourceKeepsItsCopy() {
    store(1, "积分", "2026-12-01 10:00:00");
    MsgListViewController *list = open(1);
    QTest::mouseClick(list->starButton(0), Qt::LeftButton);
    AppHarness::settle();
    choose(list, 0, 2);
    AlertView *alert = m_harness->waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("确定删除此条信息吗?"));
    QCOMPARE(alert->tag(), MsgListViewController::DeleteOneTag);
    QVERIFY(m_harness->pressAlertButton("确定"));
    AppHarness::settle();
    QVERIFY(list->msglistArray().isEmpty());
    QVERIFY(messages(1).isEmpty());
    QCOMPARE(messages(4).size(), 1);
}

void TestMsgListViewController::deletingOneFavouriteClearsOnlyItsSourcesStar() {
    const int first = store(1, "积分一", "2026-12-01 10:00:00");
    const int second = store(1, "积分二", "2026-12-02 10:00:00");
    MsgListViewController *points = open(1);
    QTest::mouseClick(points->starButton(0), Qt::LeftButton);
    QTest::mouseClick(points->starButton(1), Qt::LeftButton);
    AppHarness::settle();

    auto *favourites = new MsgListViewController;
    favourites->setType(4);
    m_harness->navigationController()->pushViewController(favourites, false);
    AppHarness::settle();
    QCOMPARE(favourites->msglistArray().size(), 2);
    int row = 0;
    while (row < favourites->msglistArray().size() && favourites->msglistArray().at(row).msgid != first)
        ++row;
    QVERIFY(row < 2);
    choose(favourites, row, 2); // "删除"
    QVERIFY(m_harness->pressAlertButton("确定"));
    AppHarness::settle();
    QCOMPARE(favourites->msglistArray().size(), 1);
    QCOMPARE(messages(4).size(), 1);
    QCOMPARE(messages(4).first().msgid, qint64(second));
    // Its source's star goes, the other source keeps its own.
    QCOMPARE(byId(first, 1).iscollect, qint64(0));
    QCOMPARE(byId(second, 1).iscollect, qint64(1));
    m_harness->navigationController()->popViewController(false);
    AppHarness::settle();
    QStringList stars;
    for (const OfMessage &message : points->msglistArray())
        stars << QString("%1:%2").arg(message.keyid).arg(message.iscollect);
    QVERIFY(stars.contains(QString("%1:0").arg(first)));
    QVERIFY(stars.contains(QString("%1:1").arg(second)));
}

void TestMsgListViewController::deleteAll_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<int>("favouritesLeft");
    QTest::addColumn<qint64>("otherStar");
    QTest::newRow("points") << qint64(1) << 2 << qint64(1);
    QTest::newRow("favourites") << qint64(4) << 0 << qint64(0);
}

void TestMsgListViewController::deleteAll() {
    QFETCH(qint64, type);
    QFETCH(int, favouritesLeft);
    QFETCH(qint64, otherStar);
    store(1, "积分一", "2026-12-01 10:00:00");
    store(1, "积分二", "2026-12-02 10:00:00");
    const int activity = store(2, "活动", "2026-12-01 10:00:00");
    {
        MsgListViewController *points = open(1);
        QTest::mouseClick(points->starButton(0), Qt::LeftButton);
        AppHarness::settle();
        MsgListViewController *activities = open(2);
        QTest::mouseClick(activities->starButton(0), Qt::LeftButton);
        AppHarness::settle();
    }
    MsgListViewController *list = open(type);
    choose(list, 0, 3);
    AlertView *alert = m_harness->waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("确定删除全部消息吗?"));
    QCOMPARE(alert->tag(), MsgListViewController::DeleteAllTag);
    QVERIFY(m_harness->pressAlertButton("确定"));
    QTRY_COMPARE(m_harness->topViewController(), m_root.data());

    QVERIFY(messages(type).isEmpty());
    QCOMPARE(messages(4).size(), favouritesLeft);
    QCOMPARE(byId(activity, 2).iscollect, otherStar);
}

void TestMsgListViewController::openingMarksReadAndRecounts_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<int>("unreadAfter");
    QTest::newRow("points") << qint64(1) << 1;
    QTest::newRow("favourites") << qint64(4) << 3;
}

void TestMsgListViewController::openingMarksReadAndRecounts() {
    QFETCH(qint64, type);
    QFETCH(int, unreadAfter);
    store(1, "一", "2026-12-01 10:00:00");
    store(1, "二", "2026-12-02 10:00:00");
    store(3, "三", "2026-12-01 10:00:00");
    OfMessage copy;
    copy.type = 4;
    copy.content = "收藏";
    copy.iscollect = 1;
    copy.username = Phone;
    DatabaseUtil().InsertMsg(copy);
    QCOMPARE(DatabaseUtil().SearchuUreadMsgCount(Phone), 3);

    MsgListViewController *list = open(type);
    QCOMPARE(UnreadCount::instance().count(), unreadAfter);
    for (const OfMessage &message : list->msglistArray())
        QCOMPARE(message.unread, qint64(1));
    // Newest first.
    if (type == 1)
        QCOMPARE(list->msglistArray().first().content, QString("二"));
    // Coming back shows the same rows, once.
    m_harness->navigationController()->pushViewController(new StandInScreen, false);
    AppHarness::settle();
    m_harness->navigationController()->popViewController(false);
    AppHarness::settle();
    QCOMPARE(list->msglistArray().size(), type == 1 ? 2 : 1);
    QVERIFY(!list->rowView(list->msglistArray().size()));
}

void TestMsgListViewController::copyPutsThePlainText() {
    store(3, "请查看<br>#url#www.a.cn#/url#详情", "2026-12-01 10:00:00");
    MsgListViewController *list = open(3);
    Pasteboard::setString("before");
    choose(list, 0, 0);
    QCOMPARE(Pasteboard::string(), QString("请查看\n详情"));
}

void TestMsgListViewController::holdingTheMouseOpensTheMenu() {
    store(2, "活动", "2026-12-01 10:00:00");
    MsgListViewController *list = open(2);
    QWidget *row = list->rowView(0);
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(30, 10));
    QTRY_VERIFY(list->msgOptionsMenu() && list->msgOptionsMenu()->isShown());
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(30, 10));
    AppHarness::settle();
    // Held, not tapped: nothing opened under the menu.
    QCOMPARE(m_harness->topViewController(), list);
    QCOMPARE(list->presseIndex(), 0);
    QCOMPARE(list->msgOptionsMenu()->menuArray().at(1), QString("收藏"));
}

void TestMsgListViewController::draggingScrollsWithoutOpening() {
    for (int i = 0; i < 20; ++i)
        store(1, QString("第%1条 #url#www.a.cn#/url#").arg(i),
              QString("2026-12-01 10:%1:00").arg(i, 2, 10, QChar('0')));
    MsgListViewController *list = open(1);
    QScrollBar *bar = list->msgTableView()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QWidget *row = list->rowView(3);
    // The pointer moves over the screen while the row it pressed moves under it.
    QWindow *window = list->window()->windowHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QPoint at = row->mapTo(list->window(), QPoint(40, 10));
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    // Slower than a long press takes: still a drag.
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(RowPressGesture::LongPressMs / 8);
        at.ry() -= 15;
        QTest::mouseMove(window, at);
    }
    QTest::qWait(200); // held still before the release: no fling
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    AppHarness::settle();
    QVERIFY2(bar->value() >= std::min(100, bar->maximum()), qPrintable(QString::number(bar->value())));
    // A drag is no tap and no long press: the row's link did not open, the menu did not show.
    QCOMPARE(m_harness->topViewController(), list);
    QVERIFY(!list->msgOptionsMenu() || !list->msgOptionsMenu()->isShown());
}

// Five hundred messages with a link each, the newest (number 499) first.
void TestMsgListViewController::onlyTheMessagesInSightHaveRows() {
    storeFiveHundred();
    MsgListViewController *list = open(1);
    const auto rows = [list] {
        return list->msgTableView()->viewport()->findChildren<MsgListCell *>().size();
    };
    QVERIFY2(rows() <= 12, qPrintable(QString::number(rows())));
    QVERIFY(list->rowTextLabel(0)->text().contains("第499条"));
    // The newest are read at once, the rest come from a worker thread.
    QTRY_COMPARE(list->msglistArray().size(), 500);

    QScrollBar *bar = list->msgTableView()->verticalScrollBar();
    while (bar->value() < bar->maximum())
        bar->setValue(bar->maximum());
    QVERIFY2(rows() <= 13, qPrintable(QString::number(rows())));
    QWidget *oldest = list->rowView(499);
    QVERIFY(oldest && oldest->isVisible());
    QCOMPARE(oldest->geometry().bottom(), list->msgTableView()->viewport()->height() - 1);
    QVERIFY(list->rowTextLabel(499)->text().contains("第0条"));
    // The row, made from a cell another message used before, opens its own message's link.
    QTest::mouseClick(oldest, Qt::LeftButton, {}, QPoint(20, 10));
    auto *detail = m_harness->waitForTop<StandInScreen>();
    QVERIFY(detail);
    QCOMPARE(detail->webUrl, QString("http://www.a.cn/n/0"));

    // Back from the page, the list shows what it showed: the same rows at the same places.
    QMap<int, QRect> places;
    for (TableViewCell *cell : list->msgTableView()->visibleCells())
        places.insert(cell->row(), cell->geometry());
    m_harness->navigationController()->popViewController(false);
    AppHarness::settle();
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        QVERIFY(list->rowView(it.key()));
        QCOMPARE(list->rowView(it.key())->geometry(), it.value());
    }
    QVERIFY(list->rowView(499) && list->rowView(499)->isVisible());
    QCOMPARE(list->rowView(499)->geometry().bottom(), list->msgTableView()->viewport()->height() - 1);
    QTRY_COMPARE(list->msglistArray().size(), 500);
}

// A star given while the older messages are still being read stays, once they are in.
void TestMsgListViewController::aStarWhileTheRestIsReadStays() {
    storeFiveHundred();
    MsgListViewController *list = open(1);
    QTest::mouseClick(list->starButton(0), Qt::LeftButton);
    QTRY_COMPARE(list->msglistArray().size(), 500);
    QCOMPARE(list->msglistArray().first().iscollect, qint64(1));
    QCOMPARE(list->starButton(0)->icon().pixmap(20).toImage(),
             QIcon(":/images/messages/scstar.png").pixmap(20).toImage());
    QCOMPARE(messages(4).size(), 1);
}

void TestMsgListViewController::editsWhileTheRestIsReadAreKept_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("row");
    QTest::newRow("a star") << "star" << 0;
    QTest::newRow("a delete") << "delete" << 1;
    QTest::newRow("a delete all") << "delete all" << 2;
}

// The older messages were read before the edit and reach the list after it: the edit stays, and the rows
// read come after the ones shown, in order, once each. Between the reading's end and the edit the event loop
// does not run, so the rows read wait in its queue.
void TestMsgListViewController::editsWhileTheRestIsReadAreKept() {
    QFETCH(QString, edit);
    QFETCH(int, row);
    const bool deleteOne = edit == "delete";
    storeFiveHundred();
    m_harness->setRoot(new ViewController);
    m_root = m_harness->topViewController();
    QPointer<MsgListViewController> list = new MsgListViewController;
    list->setType(1);
    m_harness->navigationController()->pushViewController(list, false);
    std::optional<HeldDatabaseThread> held(std::in_place); // the first rows come, the older messages wait
    QTRY_VERIFY(!list->msglistArray().isEmpty());
    const QList<OfMessage> shown = list->msglistArray();
    QVERIFY2(shown.size() < 500, qPrintable(QString::number(shown.size())));
    const int edited = shown.at(row).keyid;
    held.reset();
    DatabaseWorker::shared().waitForDone(); // the older messages are read

    held.emplace(); // a new reading waits
    if (edit == "star") {
        list->scAction(row);
    } else {
        list->longPressAtRow(row);
        list->ChooseAtIndex(deleteOne ? 2 : 3);
        QVERIFY(m_harness->visibleAlert());
        QVERIFY(m_harness->visibleAlert()->pressButton("确定"));
    }
    // The reading begun before the edit ends now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
    QVERIFY(list);
    const auto keyids = [&list] {
        QList<int> ids;
        for (const OfMessage &message : list->msglistArray())
            ids.append(message.keyid);
        return ids;
    };
    if (edit == "delete all") {
        QVERIFY2(keyids().size() <= shown.size(), "deleted messages came back into the list");
        held.reset();
        QVERIFY(messages(1).isEmpty());
        QTRY_COMPARE(m_harness->topViewController(), m_root.data());
        return;
    }
    QCOMPARE(keyids().size(), shown.size() - deleteOne);
    QCOMPARE(keyids().contains(edited), !deleteOne);
    if (!deleteOne)
        QCOMPARE(list->msglistArray().at(row).iscollect, qint64(1));

    held.reset();
    QTRY_COMPARE(list->msglistArray().size(), deleteOne ? 499 : 500);
    QList<int> stored;
    for (const OfMessage &message : messages(1))
        stored.append(message.keyid);
    QCOMPARE(keyids(), stored);
    QCOMPARE(QSet<int>(stored.begin(), stored.end()).size(), stored.size());
    for (int i = 0; i < 4; ++i) // the rows in sight kept their places
        QCOMPARE(list->msglistArray().at(i).keyid, shown.at(i + (deleteOne && i >= row)).keyid);
    if (deleteOne)
        return;
    QCOMPARE(list->msglistArray().at(row).iscollect, qint64(1));
    QCOMPARE(list->starButton(row)->icon().pixmap(20).toImage(),
             QIcon(":/images/messages/scstar.png").pixmap(20).toImage());
    // A second tap takes the one copy away again.
    QTest::mouseClick(list->starButton(row), Qt::LeftButton);
    AppHarness::settle();
    QVERIFY(messages(4).isEmpty());
    QCOMPARE(byId(edited, 1).iscollect, qint64(0));
}

void TestMsgListViewController::editsWhileTheFirstRowsAreReadAgainStay_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("a star") << "star";
    QTest::newRow("a star taken back") << "unstar";
    QTest::newRow("a delete") << "delete";
}

// Coming back from a message's page reads the first rows again; an edit made before that reading lands (the
// database thread busy meanwhile) stays on screen as it is stored, and a second tap on the star acts on what
// the star shows.
void TestMsgListViewController::editsWhileTheFirstRowsAreReadAgainStay() {
    QFETCH(QString, edit);
    for (int i = 0; i < 4; ++i)
        store(1, QString("消息%1").arg(i), QString("2026-12-01 10:0%1:00").arg(i));
    MsgListViewController *list = open(1);
    const int edited = list->msglistArray().at(1).keyid;
    if (edit == "unstar") {
        QTest::mouseClick(list->starButton(1), Qt::LeftButton);
        QCOMPARE(messages(4).size(), 1);
    }
    m_harness->navigationController()->pushViewController(new StandInScreen, false);
    AppHarness::settle();

    std::optional<HeldDatabaseThread> held(std::in_place);
    m_harness->navigationController()->popViewController(false); // the first rows are asked for again
    if (edit == "delete") {
        list->longPressAtRow(1);
        list->ChooseAtIndex(2);
        QVERIFY(m_harness->visibleAlert());
        QVERIFY(m_harness->visibleAlert()->pressButton("确定"));
    } else {
        QTest::mouseClick(list->starButton(1), Qt::LeftButton);
    }
    held.reset();
    settleDatabase();

    QList<int> shown;
    for (const OfMessage &message : list->msglistArray())
        shown << message.keyid;
    QList<int> stored;
    for (const OfMessage &message : messages(1))
        stored << message.keyid;
    QCOMPARE(shown, stored);
    if (edit == "delete") {
        QVERIFY(!shown.contains(edited));
        return;
    }
    const qint64 starred = edit == "star" ? 1 : 0;
    QCOMPARE(list->msglistArray().at(1).iscollect, starred);
    QCOMPARE(byId(edited, 1).iscollect, starred);
    QCOMPARE(messages(4).size(), int(starred));
    QCOMPARE(list->starButton(1)->icon().pixmap(20).toImage(),
             QIcon(starred ? ":/images/messages/scstar.png" : ":/images/messages/unscstar.png")
                 .pixmap(20)
                 .toImage());
    QTest::mouseClick(list->starButton(1), Qt::LeftButton);
    QCOMPARE(messages(4).size(), int(1 - starred));
}

// The message was starred after the list read it (its star shows off): a tap stars it, and it keeps its one
// favourite copy.
void TestMsgListViewController::aStarShownOffOnAStarredMessageMakesNoSecondCopy() {
    const int id = store(1, "积分", "2026-12-01 10:00:00");
    MsgListViewController *list = open(1);
    QCOMPARE(list->msglistArray().first().iscollect, qint64(0));
    OfMessage copy = byId(id, 1);
    copy.type = 4;
    copy.iscollect = 1;
    copy.msgid = id;
    copy.username = Phone;
    DatabaseUtil().UpdateMsgWithCollect(id, 1, Phone);
    DatabaseUtil().InsertMsg(copy);

    QTest::mouseClick(list->starButton(0), Qt::LeftButton);
    QCOMPARE(list->msglistArray().first().iscollect, qint64(1));
    QCOMPARE(messages(4).size(), 1);
    QCOMPARE(byId(id, 1).iscollect, qint64(1));
}

void TestMsgListViewController::unreadableMessagesAreSaidAndReadAgainOnReturn_data() {
    QTest::addColumn<bool>("shownBefore"); // the list showed its rows, then a message's page opened
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("notice");
    const QString held = "数据文件正被其他程序占用,暂时无法读取消息";
    QTest::newRow("opened while another program holds the file") << false << "held" << held;
    QTest::newRow("back from a page while another program holds the file") << true << "held" << held;
    QTest::newRow("opened with a folder in the file's place") << false << "folder"
                                                              << "暂时无法读取消息";
}

// Messages that cannot be read are never shown as no messages: the list says so (the rows it showed stay)
// and reads them again when it comes back.
void TestMsgListViewController::unreadableMessagesAreSaidAndReadAgainOnReturn() {
    QFETCH(bool, shownBefore);
    QFETCH(QString, cause);
    QFETCH(QString, notice);
    for (int i = 0; i < 3; ++i)
        store(1, QString("消息%1").arg(i), QString("2026-12-01 10:0%1:00").arg(i));
    QPointer<MsgListViewController> list = new MsgListViewController;
    list->setType(1);
    if (shownBefore) {
        m_root = m_harness->showOver(list, "categories");
        QCOMPARE(list->msglistArray().size(), 3);
        m_harness->navigationController()->pushViewController(new StandInScreen, false);
        AppHarness::settle();
    }

    const QString path = DatabaseUtil().getDBfile();
    std::optional<HeldDatabaseFile> held;
    if (cause == "held") {
        held.emplace(path);
        QVERIFY(held->isHeld());
    } else {
        QVERIFY(QFile::rename(path, path + ".aside"));
        QVERIFY(QDir().mkdir(path));
    }
    if (shownBefore)
        m_harness->navigationController()->popViewController(false);
    else
        m_root = m_harness->showOver(list, "categories");
    // Each read waits out the busy timeout first.
    QTRY_VERIFY_WITH_TIMEOUT(list->noticeLabel()->isVisible(), 30000);
    QCOMPARE(list->noticeLabel()->text(), notice);
    QCOMPARE(list->msglistArray().size(), shownBefore ? 3 : 0);
    QCOMPARE(list->msgTableView()->y(), list->noticeLabel()->height());
    if (shownBefore)
        QVERIFY(list->rowView(0) && list->rowView(0)->isVisible());

    held.reset();
    settleDatabase();
    if (cause == "folder") {
        QVERIFY(QDir().rmdir(path));
        QVERIFY(QFile::rename(path + ".aside", path));
    }
    m_harness->navigationController()->pushViewController(new StandInScreen, false);
    AppHarness::settle();
    m_harness->navigationController()->popViewController(false);
    QTRY_VERIFY(!list->noticeLabel()->isVisible());
    QCOMPARE(list->msglistArray().size(), 3);
    QCOMPARE(list->msgTableView()->geometry(), list->rect());
    QCOMPARE(list->rowTextLabel(0)->text(), QString("消息2"));
}

void TestMsgListViewController::storeFiveHundred() {
    DatabaseUtil().execSql(
        "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 499) "
        "select '积分系统', '通知', '第' || i || '条 #url#www.a.cn/n/' || i || '#/url#', "
        "'2026-12-01 ' || substr('0' || (i / 60), -2) || ':' || substr('0' || (i % 60), -2) || ':00', "
        "1, 0, 0, 0, '" +
        Phone + "' from n");
}

void TestMsgListViewController::aStarOrADeleteChangesOnlyTheRowsItTouches() {
    for (int i = 0; i < 4; ++i)
        store(1, QString("消息%1").arg(i), QString("2026-12-01 10:0%1:00").arg(i));
    MsgListViewController *list = open(1);
    QWidget *first = list->rowView(0);
    QWidget *second = list->rowView(1);
    QWidget *third = list->rowView(2);
    const int secondY = second->y();
    QTest::mouseClick(list->starButton(1), Qt::LeftButton);
    AppHarness::settle();
    QCOMPARE(list->starButton(1)->icon().pixmap(20).toImage(),
             QIcon(":/images/messages/scstar.png").pixmap(20).toImage());
    QCOMPARE(list->starButton(0)->icon().pixmap(20).toImage(),
             QIcon(":/images/messages/unscstar.png").pixmap(20).toImage());
    QCOMPARE(list->rowView(0), first);
    QCOMPARE(list->rowView(2), third);

    choose(list, 1, 2); // "删除"
    QVERIFY(m_harness->pressAlertButton("确定"));
    QCOMPARE(list->msglistArray().size(), 3);
    QCOMPARE(list->rowView(0), first);
    QCOMPARE(list->rowView(1), third); // the row below moved up into the deleted row's place
    QCOMPARE(third->y(), secondY);
    QCOMPARE(list->rowTextLabel(1)->text(), QString("消息1"));
    QVERIFY(!list->rowView(3));
}

// Rows scrolled by the wheel reuse the cells of the rows that left: each shows its own message's star, text
// and height, never what the cell showed before, and its star acts on its own message.
void TestMsgListViewController::aReusedRowShowsOnlyItsOwnMessage() {
    // Message i (newest first: row 59 - i) has i % 4 extra lines; every fifth is starred.
    DatabaseUtil().execSql(
        "insert into ofmessage(sender,msgtitle,content,stime,type,unread,iscollect,msgid,username) "
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 59) "
        "select '发送' || i, '通知', '第' || i || '条' || substr('<br>行<br>行<br>行', 1, (i % 4) * 5), "
        "'2026-12-01 10:' || substr('0' || i, -2) || ':00', 1, 0, i % 5 = 0, 0, '" +
        Phone + "' from n");
    MsgListViewController *list = open(1);
    TableView *table = list->msgTableView();
    QTRY_COMPARE(list->msglistArray().size(), 60);
    const QImage starred = QIcon(":/images/messages/scstar.png").pixmap(20).toImage();
    const QImage unstarred = QIcon(":/images/messages/unscstar.png").pixmap(20).toImage();
    const auto checkRowsInSight = [&] {
        for (TableViewCell *cell : table->visibleCells()) {
            const int row = cell->row();
            const OfMessage &message = list->msglistArray().at(row);
            const int number = 59 - row;
            auto *msgCell = qobject_cast<MsgListCell *>(cell);
            QVERIFY(msgCell);
            QVERIFY2(msgCell->textLabel()->text().startsWith(QString("第%1条").arg(number)),
                     qPrintable(msgCell->textLabel()->text()));
            QCOMPARE(msgCell->textLabel()->text().count("行"), number % 4);
            QCOMPARE(msgCell->findChild<QLabel *>("msgSender")->text(), QString("发送%1").arg(number));
            QCOMPARE(msgCell->starButton()->icon().pixmap(20).toImage(),
                     message.iscollect ? starred : unstarred);
            QCOMPARE(cell->geometry(), table->rectForRow(row));
            QCOMPARE(msgCell->textLabel()->height(), cell->height() - MsgListCell::rowHeight(0));
        }
    };
    const auto wheel = [table](int notches) {
        const QPointF at(100, 100);
        QWheelEvent event(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &event);
    };
    QScrollBar *bar = table->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        wheel(2);
        checkRowsInSight();
    }
    // A cell that came back from the queue stars its own message.
    const int last = list->msglistArray().size() - 1;
    QCOMPARE(list->msglistArray().at(last).iscollect, qint64(1)); // message 0
    QTest::mouseClick(list->starButton(last - 1), Qt::LeftButton);
    QCOMPARE(byId(list->msglistArray().at(last - 1).keyid, 1).iscollect, qint64(1));
    QCOMPARE(messages(4).size(), 1); // that one and no other
    checkRowsInSight();
    while (bar->value() > 0) {
        wheel(-3);
        checkRowsInSight();
    }
}

// The list moves under a held button (the keys, or a drag the list took over): the pressed row neither opens
// its link on the release nor shows the menu, however long the button is held.
void TestMsgListViewController::aRowTheListMovesWhileHeldIsNeitherTapNorLongPress() {
    storeFiveHundred();
    MsgListViewController *list = open(1);
    QWindow *window = list->window()->windowHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWidget *row = list->rowView(2);
    const QPoint at = row->mapTo(list->window(), QPoint(40, 10));
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTRY_VERIFY(list->msgTableView()->hasFocus());
    QTest::keyClick(window, Qt::Key_PageDown);
    QTest::qWait(RowPressGesture::LongPressMs + 200);
    QVERIFY(!list->msgOptionsMenu() || !list->msgOptionsMenu()->isShown());
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    AppHarness::settle(50);
    QCOMPARE(m_harness->topViewController(), list);
}

QTEST_MAIN(TestMsgListViewController)
#include "tst_msglistviewcontroller.moc"
