#include "tests/support/app/AppHarness.h"
#include "ui/shell/messages/AlertViewUtil.h"
#include "ui/shell/messages/MsgOptionsMenu.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

struct Confirmations : AlertViewUtilDelegate {
    int count = 0;
    void RightButtonAction() override { ++count; }
};

struct Choices : MsgMenuChooseDelegate {
    QList<int> indexes;
    void ChooseAtIndex(int index) override { indexes.append(index); }
};

} // namespace

// The message centre's two pop-ups: the confirm pop-up and the long-press option menu.
class TestMessagePopups : public QObject {
    Q_OBJECT

private slots:
    void init() { m_harness = std::make_unique<AppHarness>(); }
    void cleanup() { m_harness.reset(); }

    void confirmShowsTextsAndGeometry();
    void confirmAnswers_data();
    void confirmAnswers();
    void confirmIsReusedForTheNextQuestion();
    void menuTitlesFollowTheStar_data();
    void menuTitlesFollowTheStar();
    void menuChoiceTellsRowThenClose();
    void menuClosesOnBackdropAndEscape();

private:
    std::unique_ptr<AppHarness> m_harness;
};

void TestMessagePopups::confirmShowsTextsAndGeometry() {
    AlertViewUtil popup;
    QCOMPARE(popup.isShow(), -1);
    popup.BtnTouchShow("清空", "您确定清空积分消息吗?", true);
    AppHarness::settle();
    QCOMPARE(popup.isShow(), 0);
    QVERIFY(popup.isInWindow());
    QCOMPARE(popup.titleLabel()->text(), QString("   清空"));
    QCOMPARE(popup.messageLabel()->text(), QString("  您确定清空积分消息吗?"));
    QCOMPARE(popup.messageLabel()->textFormat(), Qt::PlainText);
    QVERIFY(popup.cancelButton()->isVisible());
    QCOMPARE(popup.cancelButton()->text(), QString("取消"));
    QCOMPARE(popup.sureButton()->text(), QString("确定"));
    // 375 / 1.3 wide, a quarter of 667 high, centred across, its top at a quarter of the height.
    const QRect panel = popup.panel()->geometry();
    const auto near = [](int actual, double expected) { return qAbs(actual - expected) <= 1; };
    QVERIFY(near(panel.width(), 375 / 1.3));
    QVERIFY(near(panel.height(), 667 * 0.25));
    QVERIFY(near(panel.x(), (375 - 375 / 1.3) / 2));
    QVERIFY(near(panel.y(), 667 / 4.0));
    QVERIFY(popup.sureButton()->x() > popup.cancelButton()->x());
}

void TestMessagePopups::confirmAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("confirmations");
    QTest::newRow("确定") << "sure" << 1;
    QTest::newRow("Enter") << "enter" << 1;
    QTest::newRow("取消") << "cancel" << 0;
    QTest::newRow("Esc") << "escape" << 0;
    QTest::newRow("backdrop") << "backdrop" << 0;
}

void TestMessagePopups::confirmAnswers() {
    QFETCH(QString, how);
    QFETCH(int, confirmations);
    Confirmations delegate;
    AlertViewUtil popup;
    popup.setDelegate(&delegate);
    popup.BtnTouchShow("清空", "您确定清空收藏夹吗?", true);
    AppHarness::settle();
    if (how == "sure")
        QTest::mouseClick(popup.sureButton(), Qt::LeftButton);
    else if (how == "cancel")
        QTest::mouseClick(popup.cancelButton(), Qt::LeftButton);
    else if (how == "enter")
        QTest::keyClick(popup.view(), Qt::Key_Return);
    else if (how == "escape")
        QTest::keyClick(popup.view(), Qt::Key_Escape);
    else
        QTest::mouseClick(popup.view(), Qt::LeftButton, {}, QPoint(10, 10));
    AppHarness::settle();
    QCOMPARE(delegate.count, confirmations);
    QCOMPARE(popup.isShow(), -1);
    QTRY_VERIFY(!popup.isInWindow());
}

void TestMessagePopups::confirmIsReusedForTheNextQuestion() {
    AlertViewUtil popup;
    popup.BtnTouchShow("清空", "first", true);
    QWidget *panel = popup.panel();
    // A request while it shows closes it.
    popup.BtnTouchShow("清空", "second", true);
    AppHarness::settle();
    QCOMPARE(popup.isShow(), -1);
    QTRY_VERIFY(!popup.isInWindow());
    popup.BtnTouchShow("清空", "third", true);
    AppHarness::settle();
    QCOMPARE(popup.isShow(), 0);
    QCOMPARE(popup.panel(), panel);
    QCOMPARE(popup.messageLabel()->text(), QString("  third"));
}

void TestMessagePopups::menuTitlesFollowTheStar_data() {
    QTest::addColumn<qint64>("collect");
    QTest::addColumn<QString>("second");
    QTest::newRow("not starred") << qint64(0) << "收藏";
    QTest::newRow("starred") << qint64(1) << "取消收藏";
}

void TestMessagePopups::menuTitlesFollowTheStar() {
    QFETCH(qint64, collect);
    QFETCH(QString, second);
    MsgOptionsMenu menu;
    QCOMPARE(menu.stateArray(), (QStringList{"0", "1", "1", "1"}));
    menu.sectionBtnTouch(collect);
    AppHarness::settle();
    QCOMPARE(menu.isShow(), 0);
    QCOMPARE(menu.menuArray(), (QStringList{"复制", second, "删除", "全部删除"}));
    QCOMPARE(menu.rowButton(1)->text(), second);
    // Half the width, centred across, its top at a third of what the rows leave.
    QCOMPARE(menu.panel()->geometry(), QRect(93, (667 - 160) / 3, 187, 160 + 44));
}

void TestMessagePopups::menuChoiceTellsRowThenClose() {
    Choices delegate;
    MsgOptionsMenu menu;
    menu.setMsgMenuDelegate(&delegate);
    menu.sectionBtnTouch(0);
    AppHarness::settle();
    QTest::mouseClick(menu.rowButton(2), Qt::LeftButton);
    AppHarness::settle();
    QCOMPARE(delegate.indexes, (QList<int>{2, MsgOptionsMenu::CloseIndex}));
    QCOMPARE(menu.isShow(), -1);
    QCOMPARE(menu.stateArray(), (QStringList{"1", "1", "0", "1"}));
}

void TestMessagePopups::menuClosesOnBackdropAndEscape() {
    Choices delegate;
    MsgOptionsMenu menu;
    menu.setMsgMenuDelegate(&delegate);
    menu.sectionBtnTouch(0);
    AppHarness::settle();
    QTest::mouseClick(menu.view(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(delegate.indexes, (QList<int>{MsgOptionsMenu::CloseIndex}));
    QCOMPARE(menu.isShow(), -1);

    menu.sectionBtnTouch(1);
    AppHarness::settle();
    QCOMPARE(menu.isShow(), 0);
    QTest::keyClick(menu.view(), Qt::Key_Escape);
    QCOMPARE(delegate.indexes, (QList<int>{MsgOptionsMenu::CloseIndex, MsgOptionsMenu::CloseIndex}));
    QCOMPARE(menu.isShow(), -1);
}

QTEST_MAIN(TestMessagePopups)
#include "tst_messagepopups.moc"
