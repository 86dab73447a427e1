/*
 * Exercises the overlays through AppHarness, a fresh one per test: alert and action-sheet button
 * indices and their Enter and Escape keys, the order of callbacks, alert lifetime with and without
 * a parent, text limits and plain-text display, layout fit, stacking order in the OverlayLayer,
 * and keyboard focus before and after an overlay. Alerts built without a parent are dismissed by a
 * press and are then gone after AppHarness::settle(). Alerts given a QObject parent stay alive and
 * can be shown again. FormScreen supplies a real form whose focus state each focus test prepares
 * step by step before an alert appears.
 */
#include "platform/overlays/ActionSheet.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/OverlayLayer.h"
#include "platform/overlays/PopupView.h"
#include "tests/support/app/AppHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A screen with two fields, the second of them being edited, and a button that takes the focus.
struct FormScreen {
    // The screen is the parent of every widget below, so handing it to the harness carries them
    // along.
    ViewController *screen = new ViewController;
    QLineEdit *first = new QLineEdit(screen);
    QLineEdit *second = new QLineEdit(screen);
    QPushButton *button = new QPushButton("提交", screen);

    FormScreen() {
        auto *layout = new QVBoxLayout(screen);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(button);
        layout->addStretch();
        // The first field is filled in up front so the focus tests can prove that later keystrokes
        // never land in it.
        first->setText("13800000001");
        // Strong focus lets setFocus() really move the focus onto the button in the "ended, then a
        // button" row.
        button->setFocusPolicy(Qt::StrongFocus);
    }
};

// A minimal popup whose panel holds one field, giving Tab a place to go besides the view. Its
// backdrop handler hides it, which is what Escape triggers in tabStaysInsideTheOverlay.
class PlainPopup : public PopupView {
protected:
    void buildPanel(QWidget *panel) override {
        panel->resize(200, 100);
        new QLineEdit(panel);
    }
    void backdropTapped() override { hide(); }
};
} // namespace

class TestAlertView : public QObject {
    Q_OBJECT
private slots:
    void buttonIndices_data();
    void buttonIndices();
    void enterAndEscapePressTheirButtons_data();
    void enterAndEscapePressTheirButtons();
    void pressCallsBackThenDismisses();
    void tappedButtonReachesTheCallback();
    void ownedAlertStaysForReuse();
    void callbackOfAGoneContextIsSkipped();
    void textIsPlain();
    void longTextIsCutAndShownAtOnce_data();
    void longTextIsCutAndShownAtOnce();
    void textInputStyleKeepsItsField();
    void actionSheetIndices_data();
    void actionSheetIndices();
    void actionSheetBackdropCancels();
    void actionSheetEscapeCancels();
    void overlaysStackInOneOrder();
    void alertsFitTheirText_data();
    void alertsFitTheirText();
    void focusGoesBackToWhereItWas_data();
    void focusGoesBackToWhereItWas();
    void tabStaysInsideTheOverlay();
};

void TestAlertView::buttonIndices_data() {
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("cancelIndex");
    // A given cancel title takes index 0 and the other titles follow from 1; for example, in
    // "second other" 稍后提示 is 0, 立即更新 is 1 and 忽略 is 2. With an empty cancel title the others start
    // at 0 and cancelButtonIndex() is -1.
    QTest::newRow("only cancel") << "确定" << QStringList() << "确定" << 0 << 0;
    QTest::newRow("cancel of two") << "取消" << QStringList({"确定"}) << "取消" << 0 << 0;
    QTest::newRow("other of two") << "取消" << QStringList({"确定"}) << "确定" << 1 << 0;
    QTest::newRow("second other") << "稍后提示" << QStringList({"立即更新", "忽略"}) << "忽略" << 2 << 0;
    QTest::newRow("no cancel") << "" << QStringList({"确定", "取消"}) << "取消" << 1 << -1;
}

void TestAlertView::buttonIndices() {
    QFETCH(QString, cancel);
    QFETCH(QStringList, others);
    QFETCH(QString, pressed);
    QFETCH(int, index);
    QFETCH(int, cancelIndex);
    AppHarness harness;
    // Parentless, so a press both dismisses and disposes of it.
    auto *alert = new AlertView("提示", "message", cancel, others);
    QCOMPARE(alert->cancelButtonIndex(), cancelIndex);
    int received = -1;
    alert->setCallback([&](AlertView *, int buttonIndex) { received = buttonIndex; });
    alert->show();
    // The harness must see it as the visible alert before pressing by title means anything.
    QCOMPARE(harness.visibleAlert(), alert);
    QVERIFY(harness.pressAlertButton(pressed));
    QCOMPARE(received, index);
}

void TestAlertView::enterAndEscapePressTheirButtons_data() {
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<bool>("withField");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("index"); // -1: the alert stays
    // Enter presses the first of the other buttons, or the cancel button when there are no others.
    // Escape presses the cancel button; with no cancel title it presses a 取消 among the others, and
    // with neither nothing happens.
    QTest::newRow("enter confirms") << "取消" << QStringList({"确定"}) << false << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad enter") << "取消" << QStringList({"确定"}) << false << int(Qt::Key_Enter) << 1;
    QTest::newRow("esc cancels") << "取消" << QStringList({"确定"}) << false << int(Qt::Key_Escape) << 0;
    QTest::newRow("enter on a one-button alert")
        << "确定" << QStringList() << false << int(Qt::Key_Return) << 0;
    QTest::newRow("esc on a one-button alert")
        << "确定" << QStringList() << false << int(Qt::Key_Escape) << 0;
    QTest::newRow("esc without cancel") << "" << QStringList({"好"}) << false << int(Qt::Key_Escape) << -1;
    // A confirmation that lists 取消 among its other buttons: Esc presses it, wherever it stands.
    QTest::newRow("esc presses 取消 listed after 确定")
        << "" << QStringList({"确定", "取消"}) << false << int(Qt::Key_Escape) << 1;
    QTest::newRow("esc presses 取消 among three")
        << "" << QStringList({"确定", "取消", "稍后"}) << false << int(Qt::Key_Escape) << 1;
    QTest::newRow("the cancel button wins over a 取消 among the others")
        << "关闭" << QStringList({"取消", "确定"}) << false << int(Qt::Key_Escape) << 0;
    // With an empty cancel title, 确定 is index 0 and the listed 取消 is 1, so Enter gives 0 while
    // Escape in the row above gives 1.
    QTest::newRow("enter still confirms beside a listed 取消")
        << "" << QStringList({"确定", "取消"}) << false << int(Qt::Key_Return) << 0;
    QTest::newRow("enter in the field")
        << "取消" << QStringList({"确定"}) << true << int(Qt::Key_Return) << 1;
    QTest::newRow("esc in the field") << "取消" << QStringList({"确定"}) << true << int(Qt::Key_Escape) << 0;
    // A digit typed into the field is ordinary input and presses nothing.
    QTest::newRow("typing in the field") << "取消" << QStringList({"确定"}) << true << int(Qt::Key_5) << -1;
}

void TestAlertView::enterAndEscapePressTheirButtons() {
    QFETCH(QString, cancel);
    QFETCH(QStringList, others);
    QFETCH(bool, withField);
    QFETCH(int, key);
    QFETCH(int, index);
    AppHarness harness;
    // Key delivery through focusWidget() needs an active window, hence the wait.
    QVERIFY(QTest::qWaitForWindowActive(harness.window()));
    auto *alert = new AlertView("提示", "message", cancel, others);
    if (withField)
        alert->setStyle(AlertView::Style::PlainTextInput);
    int received = -1;
    alert->setCallback([&](AlertView *, int buttonIndex) { received = buttonIndex; });
    alert->show();
    // The keys go where the keyboard is: the alert's field, or the alert itself.
    QWidget *focused = QApplication::focusWidget();
    QCOMPARE(focused, withField ? static_cast<QWidget *>(alert->textField()) : alert->view());
    QTest::keyClick(focused, Qt::Key(key));
    QCOMPARE(received, index);
    // The alert is gone exactly when some button was pressed, and it stays up otherwise.
    QCOMPARE(harness.visibleAlert() == nullptr, index >= 0);
}

void TestAlertView::pressCallsBackThenDismisses() {
    AppHarness harness;
    QStringList events;
    QPointer<AlertView> alert = new AlertView("确定返回吗?", QString(), "取消", {"确定"});
    alert->setTag(102);
    // The callback records the sender's visibility, so the expected "visible 1" proves it runs
    // before the alert is hidden, and before willDismiss.
    alert->setCallback([&](AlertView *sender, int index) {
        events
            << QString("clicked %1 tag %2 visible %3").arg(index).arg(sender->tag()).arg(sender->isVisible());
    });
    alert->setWillDismissCallback(
        [&](AlertView *, int index) { events << QString("willDismiss %1").arg(index); });
    alert->show();
    QVERIFY(AlertView::visibleAlerts().contains(alert.data()));
    QVERIFY(alert->view()->isVisible());

    // With two buttons, index 2 is out of range and an unknown title matches nothing; both return
    // false and fire no callback, as the event list below shows.
    QVERIFY(!alert->pressButton(2));
    QVERIFY(!alert->pressButton("没有"));
    QVERIFY(alert->pressButton("确定"));
    QCOMPARE(events, QStringList({"clicked 1 tag 102 visible 1", "willDismiss 1"}));
    QVERIFY(AlertView::visibleAlerts().isEmpty());
    QVERIFY(!harness.visibleAlert());
    // Parentless: it goes once dismissed; a second press has nothing to press.
    AppHarness::settle();
    QVERIFY(alert.isNull());
    QVERIFY(!harness.pressAlertButton("确定"));
}

void TestAlertView::tappedButtonReachesTheCallback() {
    AppHarness harness;
    auto *alert = new AlertView("确定上传所有记录", QString(), "取消", {"确定"});
    int received = -1;
    alert->setCallback([&](AlertView *, int index) { received = index; });
    alert->show();
    QPushButton *confirm = nullptr;
    // The button is found by its text among the view's real QPushButtons so that a genuine mouse
    // click can be used instead of pressButton.
    for (QPushButton *button : alert->view()->findChildren<QPushButton *>()) {
        if (button->text() == "确定")
            confirm = button;
    }
    QVERIFY(confirm);
    QVERIFY(confirm->isVisible());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(received, 1);
    QVERIFY(!AlertView::topVisible());
}

void TestAlertView::ownedAlertStaysForReuse() {
    AppHarness harness;
    QObject owner;
    // A QObject parent keeps the alert alive after it is dismissed, so it can be shown again with
    // its callback still set.
    QPointer<AlertView> alert = new AlertView("提示", QString(), "取消", {"确定"}, &owner);
    int presses = 0;
    alert->setCallback([&](AlertView *, int) { ++presses; });
    alert->show();
    QVERIFY(alert->pressButton(0));
    AppHarness::settle();
    QVERIFY(alert);
    alert->show();
    QCOMPARE(AlertView::topVisible(), alert.data());
    QVERIFY(alert->pressButton(1));
    // Two presses (0, then 1 on the second showing) mean the callback survived the first
    // dismissal.
    QCOMPARE(presses, 2);
}

void TestAlertView::callbackOfAGoneContextIsSkipped() {
    AppHarness harness;
    auto *screen = new QObject;
    bool called = false;
    auto *alert = new AlertView("网络超时,请重试!", QString(), "确定", {"取消"});
    // The callback is tied to screen as its context. Once screen is deleted, the press still
    // succeeds and dismisses the alert, but the callback is not called.
    alert->setCallback([&](AlertView *, int) { called = true; }, screen);
    alert->show();
    delete screen;
    QVERIFY(alert->pressButton(0));
    QVERIFY(!called);
    QVERIFY(!AlertView::topVisible());
}

void TestAlertView::textIsPlain() {
    AppHarness harness;
    // Markup in the title and message must show as literal text, never rendered or made into a
    // link.
    auto *alert = new AlertView("<b>标题</b>", "<a href='x'>链接</a>", "确定");
    alert->show();
    const QList<QLabel *> labels = alert->view()->findChildren<QLabel *>();
    // Exactly two labels are expected, one for the title and one for the message.
    QCOMPARE(labels.size(), 2);
    for (QLabel *label : labels)
        QCOMPARE(label->textFormat(), Qt::PlainText);
    alert->dismiss();
}

void TestAlertView::longTextIsCutAndShownAtOnce_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::newRow("at the limit") << AlertView::MaxTextLength << AlertView::MaxTextLength;
    // One character past the limit is enough to trigger the cut.
    QTest::newRow("one past") << AlertView::MaxTextLength + 1 << AlertView::MaxTextLength;
    QTest::newRow("5 million characters from the back end") << 5000000 << AlertView::MaxTextLength;
}

void TestAlertView::longTextIsCutAndShownAtOnce() {
    QFETCH(int, length);
    QFETCH(int, shown);
    AppHarness harness;
    QString text;
    // The text is a run of 提 with a space after every nine, so it has break points to wrap at. It
    // is built before the timer starts, so only the alert's own work is timed.
    for (int i = 0; text.size() < length; ++i)
        text += i % 10 == 9 ? QStringLiteral(" ") : QStringLiteral("提");
    QElapsedTimer timer;
    timer.start();
    auto *alert = new AlertView("提示", text, "确定");
    alert->show();
    AppHarness::settle();
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(alert->message().size(), shown);
    // A cut message still has exactly MaxTextLength characters and ends in the ellipsis U+2026, so
    // the ellipsis counts toward the limit. A message at the limit is kept whole, with no
    // ellipsis.
    QCOMPARE(alert->message().endsWith(QChar(0x2026)), length > AlertView::MaxTextLength);
    alert->dismiss();
}

void TestAlertView::textInputStyleKeepsItsField() {
    AppHarness harness;
    QObject screen;
    // Parented to screen so that it outlives the dismissal and can be shown again below.
    auto *alert = new AlertView("请输入条形码", QString(), "取消", {"确定"}, &screen);
    alert->setStyle(AlertView::Style::PlainTextInput);
    QLineEdit *field = alert->textField();
    alert->show();
    QVERIFY(field->isVisible());
    QTest::keyClicks(field, "12345");
    QString seen;
    // The callback is set after typing and reads the field at press time, which shows that the
    // field's text is still there when the callback runs.
    alert->setCallback([&](AlertView *sender, int) { seen = sender->textField()->text(); });
    QVERIFY(alert->pressButton("确定"));
    QCOMPARE(seen, QString("12345"));
    // Shown again, the same field keeps its text.
    alert->show();
    QCOMPARE(alert->textField(), field);
    QCOMPARE(field->text(), QString("12345"));
    QVERIFY(field->isVisible());
}

void TestAlertView::actionSheetIndices_data() {
    QTest::addColumn<QString>("destructive");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("expectedTitles");
    QTest::addColumn<int>("cancelIndex");
    // Titles run destructive first, then the others, then the cancel title last, so cancelIndex
    // equals the number of others plus one if a destructive title is given. For example, in
    // "destructive" 删除 is 0, 相册 is 1 and 取消 is 2.
    QTest::newRow("camera") << "" << QStringList({"照相机", "相册"})
                            << QStringList({"照相机", "相册", "取消"}) << 2;
    QTest::newRow("no camera") << "" << QStringList({"相册"}) << QStringList({"相册", "取消"}) << 1;
    QTest::newRow("destructive") << "删除" << QStringList({"相册"}) << QStringList({"删除", "相册", "取消"})
                                 << 2;
}

void TestAlertView::actionSheetIndices() {
    QFETCH(QString, destructive);
    QFETCH(QStringList, others);
    QFETCH(QStringList, expectedTitles);
    QFETCH(int, cancelIndex);
    AppHarness harness;
    auto *sheet = new ActionSheet("从以下方式选择图片", "取消", destructive, others);
    sheet->setTag(7);
    QCOMPARE(sheet->buttonTitles(), expectedTitles);
    QCOMPARE(sheet->cancelButtonIndex(), cancelIndex);
    QCOMPARE(sheet->destructiveButtonIndex(), destructive.isEmpty() ? -1 : 0);
    QList<int> received;
    sheet->setCallback([&](ActionSheet *sender, int index) { received << sender->tag() << index; });
    sheet->show();
    QCOMPARE(harness.visibleActionSheet(), sheet);
    QVERIFY(harness.pressActionSheetButton("相册"));
    // received holds the tag, then the index of 相册 in the expected titles.
    QCOMPARE(received, QList<int>({7, int(expectedTitles.indexOf("相册"))}));
    QVERIFY(!harness.visibleActionSheet());
}

void TestAlertView::actionSheetBackdropCancels() {
    AppHarness harness;
    auto *sheet = new ActionSheet("从以下方式选择图片", "取消", QString(), {"照相机", "相册"});
    int received = -1;
    sheet->setCallback([&](ActionSheet *, int index) { received = index; });
    sheet->show();
    // A tap on the sheet's own panel is no cancel; one on the dimmed area is.
    QWidget *group = sheet->view()->findChild<QWidget *>("sheetGroup");
    // The click is offset from sheetGroup's top-left corner so that it falls inside the sheet's
    // panel, which must not count as a cancel.
    QTest::mouseClick(sheet->view(), Qt::LeftButton, {}, group->geometry().topLeft() + QPoint(20, 5));
    QCOMPARE(received, -1);
    // This point lies on the dimmed area above the sheet. The cancel index there is 2, after the
    // two other titles.
    QTest::mouseClick(sheet->view(), Qt::LeftButton, {}, QPoint(100, 50));
    QCOMPARE(received, 2);
    QVERIFY(!ActionSheet::topVisible());
}

void TestAlertView::actionSheetEscapeCancels() {
    AppHarness harness;
    QVERIFY(QTest::qWaitForWindowActive(harness.window()));
    auto *sheet = new ActionSheet("选择", "取消", QString(), {"拍照", "相册"});
    int received = -1;
    sheet->setCallback([&](ActionSheet *, int index) { received = index; });
    sheet->show();
    QCOMPARE(QApplication::focusWidget(), sheet->view());
    // An action sheet has no default button, so Return presses nothing.
    QTest::keyClick(sheet->view(), Qt::Key_Return); // no default button: nothing
    QCOMPARE(received, -1);
    QTest::keyClick(sheet->view(), Qt::Key_Escape);
    // Escape gives the cancel index, 2, the same as a backdrop tap.
    QCOMPARE(received, 2);
    QVERIFY(!ActionSheet::topVisible());
}

void TestAlertView::overlaysStackInOneOrder() {
    AppHarness harness;
    OverlayLayer *layer = harness.window()->overlayLayer();
    auto *hud = new QWidget;
    layer->add(hud, OverlayLayer::Hud);
    auto *alert = new AlertView("提示", QString(), "确定");
    alert->show();
    auto *popup = new QWidget;
    layer->add(popup, OverlayLayer::Popup);
    auto *sheet = new ActionSheet(QString(), "取消", QString(), {"相册"});
    sheet->show();
    // The order is kind-based, not arrival-based: the HUD was added first yet comes last, and
    // popup < alert < sheet < hud.
    QCOMPARE(layer->overlays(), QList<QWidget *>({popup, alert->view(), sheet->view(), hud}));
    // The window's children follow the same order, above the root stack.
    const QObjectList children = harness.window()->children();
    QList<QWidget *> widgets;
    // Only widget children count; the window may also own plain QObjects.
    for (QObject *child : children) {
        if (auto *widget = qobject_cast<QWidget *>(child))
            widgets << widget;
    }
    // The navigation controller comes first, below every overlay, and the overlays follow in the
    // layer's order. Qt paints later siblings above earlier ones.
    QCOMPARE(widgets.first(), harness.navigationController());
    QCOMPARE(widgets.mid(1), layer->overlays());
    // The two plain widgets made by the test itself are taken out of the layer and deleted here.
    // The alert and the sheet are left as they are.
    layer->remove(hud);
    layer->remove(popup);
    delete hud;
    delete popup;
}

void TestAlertView::alertsFitTheirText_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("two-line title") << "没有上传营业执照照片，请先上传执照照片"
                                    << "";
    QTest::newRow("title and a long message")
        << "确定要换店?"
        << "换店之后将退回到登录页面重新登录，原门店的扫码记录和积分不会带到新门店，请确认新门店的注册手机号";
    QTest::newRow("one short line") << "提示"
                                    << "";
}

void TestAlertView::alertsFitTheirText() {
    QFETCH(QString, title);
    QFETCH(QString, message);
    AppHarness harness;
    auto *alert = new AlertView(title, message, "取消", {"确定"});
    alert->show();
    // settle() lets the layout finish before any geometry is read.
    AppHarness::settle();
    QWidget *panel = alert->view()->findChild<QWidget *>("alertPanel");
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    for (QLabel *label : labels) {
        // A label shorter than heightForWidth at its width would cut off its wrapped lines.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        QVERIFY(panel->rect().contains(label->geometry()));
    }
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        QVERIFY(panel->rect().contains(button->geometry()));
    alert->dismiss();
}

void TestAlertView::focusGoesBackToWhereItWas_data() {
    QTest::addColumn<QString>("before"); // what happened to the second field before the alert came
    QTest::addColumn<bool>("chained");   // the alert's button opens a second alert
    QTest::addColumn<bool>("back");      // the second field has the focus again afterwards
    // Focus goes back to the second field if it was edited, even if the editing ended before the
    // alert, and even if a HUD came and went. It does not go back if a button took the focus
    // afterwards, and nothing gets focus if nothing was edited.
    QTest::newRow("a field was edited") << "edited" << false << true;
    QTest::newRow("nothing was edited") << "" << false << false;
    QTest::newRow("a field was edited, two alerts in a row") << "edited" << true << true;
    // The form's button (or Enter in the field) ends the editing before the form answers with an alert.
    QTest::newRow("the edit was ended by the form") << "ended" << false << true;
    QTest::newRow("the edit was ended, two alerts in a row") << "ended" << true << true;
    QTest::newRow("the edit was ended, a busy HUD came and went") << "ended under a HUD" << false << true;
    QTest::newRow("the edit was ended, then a button had the focus")
        << "ended, then a button" << false << false;
}

void TestAlertView::focusGoesBackToWhereItWas() {
    QFETCH(QString, before);
    QFETCH(bool, chained);
    QFETCH(bool, back);
    AppHarness harness;
    FormScreen form;
    harness.setRoot(form.screen);
    harness.window()->activateWindow();
    if (!before.isEmpty()) {
        // The second field gets the focus and the text "pass", which later tells whether the
        // keystrokes after the alert reached it.
        form.second->setFocus();
        QTest::keyClicks(form.second, "pass");
    }
    if (before.startsWith("ended"))
        form.second->clearFocus();
    if (before == "ended, then a button") {
        // The button taking and then losing the focus replaces the edited field as the last
        // focused widget, so nothing is restored for it.
        form.button->setFocus();
        form.button->clearFocus();
    }
    if (before == "ended under a HUD") {
        ProgressHUD::show("登录中...");
        ProgressHUD::flush();
        ProgressHUD::dismiss();
        ProgressHUD::flush();
        // The HUD never had the keys, and hands none out.
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }
    // This alert has only a cancel title, so Return presses that one button.
    auto *alert = new AlertView("提示", "请输入正确的手机号!", "确定");
    if (chained)
        alert->setCallback(
            [](AlertView *, int) { (new AlertView("提示", "请选择专营商!", "确定"))->show(); });
    alert->show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (chained) {
        QVERIFY(AlertView::topVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QVERIFY(!AlertView::topVisible());
    QCOMPARE(QApplication::focusWidget(), back ? form.second : nullptr);
    // Keys typed now reach the field that was being edited, and never the other one.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : harness.window(), "99");
    QCOMPARE(form.first->text(), QString("13800000001"));
    // Expected: "pass99" when focus came back, "pass" when the field was edited but focus did not
    // come back, and empty when nothing was edited.
    QCOMPARE(form.second->text(), QString(before.isEmpty() ? "" : back ? "pass99" : "pass"));
}

void TestAlertView::tabStaysInsideTheOverlay() {
    AppHarness harness;
    FormScreen form;
    harness.setRoot(form.screen);
    harness.window()->activateWindow();
    form.second->setFocus();
    auto *alert = new AlertView("提示", QString(), "确定");
    alert->show();
    // Three Tabs from the one-button alert must not leave it for the form behind it.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), alert->view());
    alert->dismiss();
    PlainPopup popup;
    popup.show();
    QLineEdit *popupField = popup.panel()->findChild<QLineEdit *>();
    // Tab in the popup cycles only between its view and its own field.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() == popup.view() || QApplication::focusWidget() == popupField);
    }
    // Escape acts as a backdrop tap, which PlainPopup answers by hiding. QTRY allows for a hide
    // that is not immediate.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!popup.isInWindow());
    // Focus returns to the second field, which held it before the alert and the popup.
    QCOMPARE(QApplication::focusWidget(), form.second);
}

QTEST_MAIN(TestAlertView)
#include "tst_alertview.moc"
