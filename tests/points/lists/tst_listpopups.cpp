/*
 * Qt Test cases for two list pop-ups: a search pop-up with an optional field menu, and a start/end
 * date picker whose confirmation is checked by the delegate it calls. Each test fixes the clock at
 * 10 May 2016, 15:30, and builds a fresh app harness. It then drives a pop-up through mouse
 * clicks, key presses, wheel events and direct calls, and checks its shown state, field texts and
 * recorded delegate calls. In the asserts, isShow() is 0 while a pop-up is shown and -1 once it is
 * closed.
 */
#include "core/Clock.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/OverlayBackdrop.h"
#include "tests/support/app/AppHarness.h"
#include "ui/points/lists/IntegralTimePickerView.h"
#include "ui/points/lists/SearchPopupView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Records each confirmed search as "field|value", in call order, so a whole sequence can be
// compared with one QStringList.
struct RecordingSearchDelegate : SearchPopupDelegate {
    QStringList calls;
    void RightButtonAction(const QString &fieldName, const QString &value) override {
        calls << fieldName + "|" + value;
    }
};

// Counts confirmations only; closing without confirming must leave the count unchanged.
struct RecordingPickerDelegate : IntegralTimePickerViewDelegate {
    int calls = 0;
    void RightButtonAction() override { ++calls; }
};

// Presses at (5, 5) in the backdrop's own coordinates; the tests expect this to close the pop-up
// without a delegate call.
void tapBackdrop(QWidget *backdrop) {
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 5));
}

// Notches of the wheel over the calendar's days; positive turns away from the user.
void turnWheel(QCalendarWidget *calendar, int notches) {
    // Wheel input is sent to the viewport of the calendar's day table, the widget that receives
    // it.
    QWidget *days = calendar->findChild<QTableView *>()->viewport();
    const QPointF at(days->width() / 2.0, days->height() / 2.0);
    // 120 units of angle delta make one notch, so notches = -2 sends -240; pixel delta is empty
    // and the direction is not inverted.
    QWheelEvent event(at, days->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously, so the caller can check the calendar on the very next
    // line.
    QApplication::sendEvent(days, &event);
}

} // namespace

// Qt Test runs init before and cleanup after each private test slot, so no state leaks from one
// test into the next.
class TestListPopups : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // A fixed now makes every date derived from today predictable, such as the picker's
        // maximum date and the default of an empty field.
        Clock::setNowFunction([] { return QDateTime(QDate(2016, 5, 10), QTime(15, 30)); });
        m_harness = std::make_unique<AppHarness>();
    }
    void cleanup() {
        // Undoes init in reverse order: the harness goes first, then the clock goes back to its
        // own source.
        m_harness.reset();
        Clock::setNowFunction({});
    }

    void fieldMenuFadesInFromAFifthAndFoldsAtOnce() {
        // A scale of 1.0 lets the fade actually run, so its starting opacity of 0.2 can be seen
        // before QTRY_COMPARE waits for 1.0; the test sets 0.0 again at the end.
        Clock::setScale(1.0);
        SearchPopupView popup(SearchPopupView::ruleSearch());
        popup.BtnTouchShow("查询积分规则", " ");
        QTest::mouseClick(popup.menuButton(), Qt::LeftButton);
        // Here -1 means the field menu is open and 0 means it is folded.
        QCOMPARE(popup.menuShow(), -1);
        QVERIFY(popup.tableView()->isVisible());
        QCOMPARE(popup.menuOpacity(), 0.2);
        auto *fade = popup.findChild<QVariantAnimation *>("menuFade");
        QVERIFY(fade);
        QCOMPARE(fade->startValue().toReal(), 0.2);
        QCOMPARE(fade->endValue().toReal(), 1.0);
        QCOMPARE(fade->duration(), 300);
        QTRY_COMPARE(popup.menuOpacity(), 1.0);

        // Folding skips the animation: both the hidden table and the opacity of 0.2 hold at once,
        // without waiting.
        QTest::mouseClick(popup.menuButton(), Qt::LeftButton);
        QCOMPARE(popup.menuShow(), 0);
        QVERIFY(popup.tableView()->isHidden());
        QCOMPARE(popup.menuOpacity(), 0.2);
        Clock::setScale(0.0);
    }

    // Whatever moves the calendar's day writes its field at once, so Return, which closes the calendar,
    // leaves the field with the day the user sees; a second Return confirms.
    void everyChangeOfTheCalendarWritesItsField() {
        // Key presses go to the focus widget, which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
        IntegralTimePickerView picker;
        RecordingPickerDelegate delegate;
        picker.setDelegate(&delegate);
        picker.SHOW();
        QTest::mouseClick(picker.startfield(), Qt::LeftButton);
        QCalendarWidget *calendar = picker.startdatePicker();
        QVERIFY(calendar->hasFocus());
        // From 10 May, Left gives 9 May and Up goes back a week, to 2 May.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(picker.startfield()->text(), QString("2016-05-09"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(picker.startfield()->text(), QString("2016-05-02"));
        turnWheel(calendar, 1); // a month back, as the calendar turns its page
        QCOMPARE(calendar->selectedDate(), QDate(2016, 4, 2));
        QCOMPARE(picker.startfield()->text(), QString("2016-04-02"));
        // Two months forward from 2 April would be 2 June, past the maximum, so the date stops at
        // 10 May; one month back from there then gives 10 April.
        turnWheel(calendar, -2); // no further than the day the pop-up was made
        QCOMPARE(picker.startfield()->text(), QString("2016-05-10"));
        turnWheel(calendar, 1);
        QCOMPARE(picker.startfield()->text(), QString("2016-04-10"));
        // Editing the start date leaves the end field empty.
        QVERIFY(picker.endfield()->text().isEmpty());

        // The first Return only closes the calendar: the picker is still shown and nothing is
        // confirmed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!calendar->isVisible());
        QCOMPARE(picker.isShow(), 0);
        QCOMPARE(delegate.calls, 0);
        QCOMPARE(picker.startfield()->text(), QString("2016-04-10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(delegate.calls, 1);
        QCOMPARE(picker.isShow(), -1);
    }

    void ruleSearchHandsOverFieldAndValueAndKeepsThemForTheNextShow() {
        SearchPopupView popup(SearchPopupView::ruleSearch());
        RecordingSearchDelegate delegate;
        popup.setDelegate(&delegate);
        popup.BtnTouchShow("查询积分规则", " ");
        // A shown pop-up starts on the first menu field.
        QCOMPARE(popup.isShow(), 0);
        QCOMPARE(popup.textfield1()->text(), QString("产品名称"));
        QVERIFY(popup.tableView()->isHidden());

        // Confirms directly while the value field is still empty.
        popup.MakeSureAction();
        QCOMPARE(delegate.calls, QStringList{"产品名称|"}); // an empty value is handed over as it is
        QCOMPARE(popup.isShow(), -1);

        popup.BtnTouchShow("查询积分规则", " ");
        popup.menuButton()->click();
        QVERIFY(!popup.tableView()->isHidden());
        // The rule search offers three fields; picking row 1 sets the field and folds the menu.
        QCOMPARE(popup.tableView()->count(), 3);
        popup.selectMenuRow(1);
        QVERIFY(popup.tableView()->isHidden());
        popup.textfield2()->insert("衡康");
        // Return in the value field confirms just as MakeSureAction does.
        QTest::keyClick(popup.textfield2(), Qt::Key_Return);
        QCOMPARE(delegate.calls.last(), QString("生产企业|衡康"));

        popup.BtnTouchShow("查询积分规则", " ");
        QCOMPARE(popup.textfield1()->text(), QString("生产企业"));
        QCOMPARE(popup.textfield2()->text(), QString("衡康"));
        popup.BtnTouchShow("查询积分规则", " "); // the search control again closes it
        QCOMPARE(popup.isShow(), -1);
        QCOMPARE(delegate.calls.size(), 2);
    }

    void shopNameSearchHasNoMenuAndEscapeAndBackdropCloseSilently() {
        SearchPopupView popup(SearchPopupView::shopNameSearch());
        RecordingSearchDelegate delegate;
        popup.setDelegate(&delegate);
        popup.BtnTouchShow("查询门店名称", " ");
        QCOMPARE(popup.textfield1()->text(), QString("门店名称"));
        // The shop-name search has no field menu, so the button leaves the table hidden.
        popup.menuButton()->click();
        QVERIFY(popup.tableView()->isHidden());
        // Escape and the backdrop both close the pop-up without calling the delegate, as the empty
        // call list shows.
        QTest::keyClick(popup.textfield2(), Qt::Key_Escape);
        QCOMPARE(popup.isShow(), -1);
        popup.BtnTouchShow("查询门店名称", " ");
        tapBackdrop(popup.view());
        QCOMPARE(popup.isShow(), -1);
        QVERIFY(delegate.calls.isEmpty());
        popup.BtnTouchShow("查询门店名称", " ");
        popup.textfield2()->setText("湖滨");
        popup.MakeSureAction();
        QCOMPARE(delegate.calls, QStringList{"门店名称|湖滨"});
    }

    // The keys go where the keyboard is once a pop-up shows, as a user presses them.
    void enterConfirmsAndEscapeClosesSilently_data() {
        QTest::addColumn<bool>("searchPopup");
        // The key is stored as an int and cast back to Qt::Key when it is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("delegateCalls");
        QTest::addColumn<bool>("calendarUsed"); // a day was clicked on the calendar first
        QTest::newRow("search, enter") << true << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("search, esc") << true << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("date range, enter") << false << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("date range, keypad enter") << false << int(Qt::Key_Enter) << 1 << false;
        QTest::newRow("date range, esc") << false << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("date range, esc after a day was picked") << false << int(Qt::Key_Escape) << 0 << true;
    }
    void enterConfirmsAndEscapeClosesSilently() {
        QFETCH(bool, searchPopup);
        QFETCH(int, key);
        QFETCH(int, delegateCalls);
        QFETCH(bool, calendarUsed);
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
        // Both pop-ups are built for every row, but only the one chosen by searchPopup is shown.
        SearchPopupView search(SearchPopupView::shopNameSearch());
        RecordingSearchDelegate searchDelegate;
        search.setDelegate(&searchDelegate);
        IntegralTimePickerView picker;
        RecordingPickerDelegate pickerDelegate;
        picker.setDelegate(&pickerDelegate);
        if (searchPopup)
            search.BtnTouchShow("查询门店名称", " ");
        else
            picker.SHOW();
        // Only the last row sets calendarUsed, and it uses the picker.
        if (calendarUsed) {
            QTest::mouseClick(picker.startfield(), Qt::LeftButton);
            auto *days = picker.startdatePicker()->findChild<QAbstractItemView *>();
            QVERIFY(days);
            // Clicks the centre of the cell at row 3, column 2 of the day view's model, so that a
            // day is picked with the mouse.
            const QRect cell = days->visualRect(days->model()->index(3, 2));
            QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, cell.center());
            // Focus must sit in the day view, so that the next key checks that Escape from inside
            // the calendar still closes the whole picker silently.
            QVERIFY(QApplication::focusWidget() == days || days->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(searchPopup ? search.isShow() : picker.isShow(), -1);
        // The list size is cast to int so both sides of QCOMPARE have the same type.
        QCOMPARE(searchPopup ? int(searchDelegate.calls.size()) : pickerDelegate.calls, delegateCalls);
    }

    void pickerChecksTheOrderOfTheDates_data() {
        // Dates are given as yyyy-MM-dd text, the format the fields show; two empty fields count
        // as accepted.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("start after end") << "2016-05-03"
                                         << "2016-05-01" << false;
        QTest::newRow("same day") << "2016-05-03"
                                  << "2016-05-03" << true;
        QTest::newRow("in order") << "2016-01-01"
                                  << "2016-01-05" << true;
        QTest::newRow("fields untouched") << ""
                                          << "" << true;
    }
    void pickerChecksTheOrderOfTheDates() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, accepted);
        IntegralTimePickerView picker;
        RecordingPickerDelegate delegate;
        picker.setDelegate(&delegate);
        picker.SHOW();
        // Setting the texts directly bypasses the calendar, so only the order check in
        // MakeSureAction decides.
        picker.startfield()->setText(start);
        picker.endfield()->setText(end);
        picker.MakeSureAction();
        QCOMPARE(delegate.calls, accepted ? 1 : 0);
        // A rejected range keeps the picker shown and calls nothing, but raises an alert with a
        // fixed message.
        QCOMPARE(picker.isShow(), accepted ? -1 : 0);
        AlertView *alert = AlertView::topVisible();
        QCOMPARE(alert != nullptr, !accepted);
        if (alert)
            QCOMPARE(alert->message(), QString("开始时间不能大于结束时间,请重新选择!"));
    }

    void pickerOffersNoDayAfterItsCreationAndTheBackdropIsSilent() {
        IntegralTimePickerView picker;
        RecordingPickerDelegate delegate;
        picker.setDelegate(&delegate);
        picker.SHOW();
        // Clicking the end field opens the end calendar for editing.
        QTest::mouseClick(picker.endfield(), Qt::LeftButton);
        QCOMPARE(picker.endfield()->text(), QString("2016-05-10")); // an empty field starts at today
        QCOMPARE(picker.editingPicker(), picker.enddatePicker());
        QVERIFY(picker.enddatePicker()->isVisible());
        // The maximum is the fixed now date, so no later day can be chosen.
        QCOMPARE(picker.enddatePicker()->maximumDate(), QDate(2016, 5, 10));
        // Asking for 11 May leaves the selection at 10 May.
        picker.enddatePicker()->setSelectedDate(QDate(2016, 5, 11));
        QCOMPARE(picker.enddatePicker()->selectedDate(), QDate(2016, 5, 10));
        // The change slots are called directly: 1 June is past the maximum and the field keeps 10
        // May, while 2 May is written to the start field as given.
        picker.EnddateChanged(QDate(2016, 6, 1));
        QCOMPARE(picker.endfield()->text(), QString("2016-05-10"));
        picker.StartdateChanged(QDate(2016, 5, 2));
        QCOMPARE(picker.startfield()->text(), QString("2016-05-02"));

        // Tapping the backdrop closes the picker without confirming.
        tapBackdrop(picker.view());
        QCOMPARE(picker.isShow(), -1);
        QCOMPARE(delegate.calls, 0);
        picker.SHOW(); // the fields keep their texts between shows
        QCOMPARE(picker.startfield()->text(), QString("2016-05-02"));
        // Escape sent to the picker's view also closes it without a delegate call.
        QTest::keyClick(picker.view(), Qt::Key_Escape);
        QCOMPARE(picker.isShow(), -1);
        QCOMPARE(delegate.calls, 0);
    }

private:
    std::unique_ptr<AppHarness> m_harness;
};

// QTEST_MAIN builds the QApplication and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestListPopups)
#include "tst_listpopups.moc"
