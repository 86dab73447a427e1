#include "MessageFixture.h"

#include "app/AppDelegate.h"
#include "core/AppConfig.h"
#include "core/UnreadCount.h"
#include "platform/device/RecordingLocalNotifier.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/HeldDatabaseFile.h"
#include "tests/support/launch/LaunchedApp.h"
#include "tests/support/xmpp/Prosody.h"
#include "tests/support/xmpp/XmppPeer.h"
#include "ui/shell/messages/InformationViewController.h"
#include "ui/shell/messages/MessageCategory.h"
#include "ui/shell/messages/MsgTypeCell.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace MessageFixture;

namespace {

const QString Link = QStringLiteral("#url#www.a.cn#/url#");

bool showsIcon(const MsgTypeCell *cell, qint64 type) {
    return cell->typeImageView()->pixmap().toImage() == QPixmap(MessageCategory::icon(type)).toImage();
}

} // namespace

// The message categories: rows by the type of their newest message, unread counts, emptying a category,
// and messages arriving while the screen is open.
class TestInformationViewController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noMessagesShowsTheNote();
    void rowsTakeTheirCategoryFromTheMessage();
    void tapOpensTheRowsCategory();
    void unreadBadgeHoldsItsWholeCount_data();
    void unreadBadgeHoldsItsWholeCount();
    void emptyingACategory_data();
    void emptyingACategory();
    void pushedMessageShowsWhileOpen();
    void heldFileIsSaidNeverNoMessages_data();
    void heldFileIsSaidNeverNoMessages();

private:
    InformationViewController *open();

    std::unique_ptr<AppHarness> m_harness;
    RecordingLocalNotifier m_notifier;
    QPointer<InformationViewController> m_screen;
};

void TestInformationViewController::init() {
    m_harness = std::make_unique<AppHarness>();
    logIn();
    LocalNotifier::setInstance(&m_notifier);
    m_notifier.clear();
    Storyboard &board = Storyboard::main();
    board.clear();
    board.registerScene("MsgListViewController", [] {
        auto *screen = new StandInScreen;
        screen->setObjectName("list");
        return screen;
    });
    board.registerSegue("to_msglist", "MsgListViewController", SegueKind::Push);
}

void TestInformationViewController::cleanup() {
    m_harness.reset();
    LocalNotifier::setInstance(nullptr);
    UserDefaults::resetStandard();
}

InformationViewController *TestInformationViewController::open() {
    m_screen = new InformationViewController;
    m_harness->showOver(m_screen, "home");
    return m_screen;
}

void TestInformationViewController::noMessagesShowsTheNote() {
    store(1, "someone else's", "2026-12-01 10:00:00", "积分系统", OtherPhone);
    InformationViewController *screen = open();
    QCOMPARE(screen->title(), QString("消息"));
    QVERIFY(screen->rows().isEmpty());
    QVERIFY(!screen->cellAt(0));
    QVERIFY(screen->footerLabel()->isVisible());
    QCOMPARE(screen->footerLabel()->text(), QString("暂无消息"));
    QCOMPARE(screen->unreadCounts(), (QStringList{"0", "0", "0", "0"}));
}

void TestInformationViewController::rowsTakeTheirCategoryFromTheMessage() {
    store(2, "older", "2026-12-01 09:00:00", "活动中心");
    store(2, "第一行<br>第二行" + Link, "2026-12-02 09:00:00", "活动中心");
    const int source = store(3, "其他", "2026-12-01 08:00:00", "客服");
    DatabaseUtil().UpdateMsgtoIsread(3, Phone);
    OfMessage copy = byId(source, 3);
    copy.type = 4;
    copy.iscollect = 1;
    copy.msgid = source;
    copy.username = Phone;
    DatabaseUtil().InsertMsg(copy);

    InformationViewController *screen = open();
    QVERIFY(!screen->footerLabel()->isVisible());
    QCOMPARE(screen->rows().size(), 3);
    QCOMPARE(screen->unreadCounts(), (QStringList{"0", "2", "0", "0"}));
    // No points message: the activity category is the first row, not the points one.
    MsgTypeCell *activity = screen->cellAt(0);
    QVERIFY(showsIcon(activity, 2));
    QCOMPARE(activity->sendPerName()->text(), QString("活动中心"));
    QCOMPARE(activity->lastMsgTime()->text(), QString("2026-12-02 09:00:00"));
    QCOMPARE(activity->msgContent()->text(), QString("第一行\n第二行"));
    QCOMPARE(activity->msgContent()->textFormat(), Qt::PlainText);
    QVERIFY(activity->msgCount()->isVisible());
    QCOMPARE(activity->msgCount()->text(), QString("2"));
    MsgTypeCell *other = screen->cellAt(1);
    QVERIFY(showsIcon(other, 3));
    QVERIFY(!other->msgCount()->isVisible());
    QVERIFY(showsIcon(screen->cellAt(2), 4));
    // Opening the centre recounts the unread messages into the process's count (which the badge shows).
    QCOMPARE(UnreadCount::instance().count(), 2);
}

void TestInformationViewController::tapOpensTheRowsCategory() {
    store(3, "其他", "2026-12-01 08:00:00");
    InformationViewController *screen = open();
    QTest::mouseClick(screen->cellAt(0), Qt::LeftButton);
    auto *list = m_harness->waitForTop<StandInScreen>();
    QVERIFY(list);
    QCOMPARE(list->objectName(), QString("list"));
    QCOMPARE(list->type, qint64(3));
    QCOMPARE(list->title(), QString("其他消息"));
}

void TestInformationViewController::emptyingACategory_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("unreadLeft");
    QTest::addColumn<qint64>("starLeft");
    QTest::newRow("points") << 0 << "您确定清空积分消息吗?" << 2 << 1 << qint64(1);
    QTest::newRow("favourites") << 2 << "您确定清空收藏夹吗?" << 2 << 2 << qint64(0);
}

void TestInformationViewController::emptyingACategory() {
    QFETCH(int, row);
    QFETCH(QString, question);
    QFETCH(int, rowsLeft);
    QFETCH(int, unreadLeft);
    QFETCH(qint64, starLeft);
    store(1, "积分到账", "2026-12-03 10:00:00");
    const int starred = store(2, "活动", "2026-12-02 10:00:00");
    DatabaseUtil database;
    database.UpdateMsgWithCollect(starred, 1, Phone);
    OfMessage copy = byId(starred, 2);
    copy.type = 4;
    copy.iscollect = 1;
    copy.msgid = starred;
    copy.username = Phone;
    database.InsertMsg(copy);

    InformationViewController *screen = open();
    QCOMPARE(screen->rows().size(), 3);
    QCOMPARE(UnreadCount::instance().count(), 2);
    screen->longPressAtRow(row);
    AppHarness::settle();
    QCOMPARE(screen->confirmText(), question);
    AlertViewUtil *popup = screen->alertViewUtil();
    QVERIFY(popup && popup->isShown());
    QCOMPARE(popup->title(), QString("清空"));
    QTest::mouseClick(popup->sureButton(), Qt::LeftButton);
    AppHarness::settle();

    QCOMPARE(screen->rows().size(), rowsLeft);
    QCOMPARE(byId(starred, 2).iscollect, starLeft);
    QCOMPARE(UnreadCount::instance().count(), unreadLeft);
}

void TestInformationViewController::heldFileIsSaidNeverNoMessages_data() {
    QTest::addColumn<bool>("shownBefore"); // the rows showed, then a category's list opened
    QTest::newRow("opened while another program holds the file") << false;
    QTest::newRow("back from a list while another program holds the file") << true;
}

// Messages that cannot be read are not "暂无消息": the centre says why under the rows it showed, and reads
// again when it comes back.
void TestInformationViewController::heldFileIsSaidNeverNoMessages() {
    QFETCH(bool, shownBefore);
    store(2, "活动", "2026-12-02 10:00:00");
    QPointer<InformationViewController> screen = new InformationViewController;
    if (shownBefore) {
        m_harness->showOver(screen, "home");
        QCOMPARE(screen->rows().size(), 1);
        m_harness->navigationController()->pushViewController(new StandInScreen, false);
        AppHarness::settle();
    }
    std::optional<HeldDatabaseFile> held(std::in_place, DatabaseUtil().getDBfile());
    QVERIFY(held->isHeld());
    QSignalSpy reloaded(screen.data(), &InformationViewController::reloaded);
    if (shownBefore)
        m_harness->navigationController()->popViewController(false);
    else
        m_harness->showOver(screen, "home");
    QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), 30000); // each read waits out the busy timeout first
    QCOMPARE(screen->footerLabel()->text(), QString("数据文件正被其他程序占用,暂时无法读取消息"));
    QVERIFY(screen->footerLabel()->isVisible());
    QCOMPARE(screen->rows().size(), shownBefore ? 1 : 0);
    QCOMPARE(screen->footerLabel()->y(), shownBefore ? InformationViewController::RowHeight : 0);
    if (shownBefore)
        QVERIFY(screen->cellAt(0) && screen->cellAt(0)->isVisible());

    held.reset();
    settleDatabase();
    m_harness->navigationController()->pushViewController(new StandInScreen, false);
    AppHarness::settle();
    m_harness->navigationController()->popViewController(false);
    QTRY_COMPARE(screen->rows().size(), 1);
    QTRY_VERIFY(!screen->footerLabel()->isVisible());
    QCOMPARE(screen->unreadCounts(), (QStringList{"0", "1", "0", "0"}));
}

// A message pushed through a real server while the centre shows appears without leaving the screen.
void TestInformationViewController::pushedMessageShowsWhileOpen() {
    Prosody server;
    VENORA_START_PROSODY(server);
    const QString password = QStringLiteral("123456");
    for (const QString &user : {Phone, QString("push")})
        QVERIFY2(server.registerAccount(user, password), qPrintable(server.errorString()));
    m_harness->config().xmppDomain = server.domain();
    m_harness->config().xmppTls = false;
    m_harness->config().pushSender = "push@" + server.domain();
    m_harness->applyConfig();

    AppDelegate delegate;
    QVERIFY(LaunchedApp::launchDelegate(delegate));
    logIn();
    XmppStream *stream = XMPPManager::getInstance();
    stream->setHostName(server.host());
    stream->setHostPort(server.port());
    QVERIFY(stream->setMyJID(Phone, server.domain(), "phone"));
    connect(stream, &XmppStream::connected, this,
            [stream, password] { stream->authenticateWithPassword(password); });
    QSignalSpy authenticated(stream, &XmppStream::authenticated);
    QVERIFY(stream->connectToServer());
    QVERIFY(authenticated.wait(10000));

    InformationViewController *screen = open();
    QVERIFY(screen->footerLabel()->isVisible());
    XmppPeer backend(server.host(), server.port(), "push", server.domain(), "backend", password);
    QVERIFY(backend.signIn());
    const QJsonObject body{{"sender", "积分系统"},
                           {"title", "积分到账"},
                           {"content", "您的积分已到账<br>请查看#url#www.a.cn#/url#"},
                           {"stime", "2026-12-12 10:00:00"},
                           {"type", "1"}};
    QSignalSpy reloaded(screen, &InformationViewController::reloaded);
    backend.sendMessage(stream->myJID(),
                        QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QVERIFY(reloaded.wait(10000));

    QCOMPARE(m_harness->topViewController(), screen);
    QCOMPARE(screen->rows().size(), 1);
    QVERIFY(!screen->footerLabel()->isVisible());
    MsgTypeCell *cell = screen->cellAt(0);
    QVERIFY(showsIcon(cell, 1));
    QCOMPARE(cell->msgContent()->text(), QString("您的积分已到账\n请查看"));
    QCOMPARE(cell->msgCount()->text(), QString("1"));

    disconnect(stream, &XmppStream::connected, this, nullptr);
    stream->disconnect();
}

QTEST_MAIN(TestInformationViewController)
void TestInformationViewController::unreadBadgeHoldsItsWholeCount_data() {
    QTest::addColumn<QString>("count");
    QTest::newRow("one digit") << "7";
    QTest::newRow("three digits") << "999";
    QTest::newRow("five digits") << "12345";
}

// A category with hundreds of unread messages shows all of its digits, and the badge stays off the
// sender's name.
void TestInformationViewController::unreadBadgeHoldsItsWholeCount() {
    QFETCH(QString, count);
    MsgTypeCell cell;
    cell.resize(375, MsgTypeCell::Height);
    cell.show();
    cell.setUnreadCount(count);
    QLabel *badge = cell.msgCount();
    QVERIFY(!badge->isHidden());
    QCOMPARE(badge->text(), count);
    QVERIFY(badge->width() >= badge->fontMetrics().horizontalAdvance(count) + 8);
    QVERIFY(badge->height() <= badge->width());
    QVERIFY(!badge->geometry().intersects(cell.sendPerName()->geometry()));
    cell.setUnreadCount(QStringLiteral("0"));
    QVERIFY(badge->isHidden());
}

#include "tst_informationviewcontroller.moc"
