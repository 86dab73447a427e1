/*
 * Builds the date-range pop-up's panel and two calendars and runs the editing between them.
 * buildPanel lays out the fields and buttons and creates both calendars on the backdrop once; a
 * press on a read-only field opens its calendar through beginEditing, and each change of that
 * calendar's selection is written back into the field. An event filter turns the wheel over a
 * calendar into month steps and repositions the calendars when the backdrop resizes. Confirming
 * checks the order of the two dates, tells the delegate, then hides the pop-up.
 */
#include "IntegralTimePickerView.h"

#include "PopupPanelStyle.h"

#include "core/Clock.h"
#include "ui/shell/common/Utils.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int PanelHeight = 240;
constexpr int PickerHeight = 260;
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

QLabel *makeLabel(const QString &text, int pixelSize, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: black; font-weight: bold; font-size: %1px;").arg(pixelSize));
    return label;
}

QLineEdit *makeField(const QString &placeholder, int tag, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setProperty("tag", tag);
    field->setReadOnly(true);
    field->setCursor(Qt::PointingHandCursor);
    field->setStyleSheet(QStringLiteral("QLineEdit { font-size: 15px; color: black; border-image: "
                                        "url(:/images/home/ruletextfield.png) 6 6 6 6; border-width: 6px; "
                                        "padding: 0; }"));
    return field;
}
} // namespace

IntegralTimePickerView::IntegralTimePickerView(QObject *parent)
    : PopupView(parent)
    , m_latest(Clock::now().toLocalTime().date()) {}

// The panel is 1/1.3 of the window wide, centred, with its top an eighth of the way down: a 375 by
// 667 window gives x 43, y 83, width 288 and height 240 after rounding.
QRect IntegralTimePickerView::panelGeometry(const QSize &windowSize) const {
    const double w = windowSize.width();
    const double h = windowSize.height();
    return QRectF((w - w / 1.3) / 2, h / 8, w / 1.3, PanelHeight).toRect();
}

void IntegralTimePickerView::buildPanel(QWidget *panel) {
    // The panel is laid out for a 375 by 667 window whatever the real size, so p is 288.
    const int p = panelGeometry(QSize(375, 667)).width();
    panel->resize(p, PanelHeight);

    auto *title = new QLabel(QStringLiteral("时间过滤查询"), panel);
    title->setObjectName(QStringLiteral("pickerTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 17px; background: %1;")
                             .arg(PopupPanelStyle::red()));
    // Rows stand 30 pixels apart: title at 0, message 30, start label 60, start field 90, end
    // label 120, end field 150, with the buttons at 195.
    title->setGeometry(0, 0, p, 30);
    auto *msgLabel = makeLabel(QStringLiteral("选择查看时间段:"), 20, panel);
    msgLabel->setGeometry(20, 30, p - 20, 30);
    makeLabel(QStringLiteral("开始时间:"), 17, panel)->setGeometry(20, 60, p - 20, 30);
    m_startfield = makeField(QStringLiteral("开始时间"), 1, panel);
    m_startfield->setObjectName(QStringLiteral("startfield"));
    m_startfield->setGeometry(20, 90, p - 40, 30);
    makeLabel(QStringLiteral("结束时间:"), 17, panel)->setGeometry(20, 120, p - 20, 30);
    m_endfield = makeField(QStringLiteral("结束时间"), 2, panel);
    m_endfield->setObjectName(QStringLiteral("endfield"));
    m_endfield->setGeometry(20, 150, p - 40, 30);
    // The fields are read-only, so a press on them, caught by the filter, is what opens a
    // calendar.
    m_startfield->installEventFilter(this);
    m_endfield->installEventFilter(this);

    QPushButton *cancel = PopupPanelStyle::cancelButton(panel);
    // Each button is p / 2 - 20 wide, 124 pixels when p is 288, with cancel at x 10 and confirm at
    // x 154.
    cancel->setGeometry(10, 195, p / 2 - 20, 33);
    connect(cancel, &QPushButton::clicked, this, &IntegralTimePickerView::cancelAction);
    QPushButton *confirm = PopupPanelStyle::confirmButton(panel);
    confirm->setGeometry(p / 2 + 10, 195, p / 2 - 20, 33);
    connect(confirm, &QPushButton::clicked, this, &IntegralTimePickerView::MakeSureAction);
    m_confirmButton = confirm;

    m_startdatePicker = makePicker(1);
    m_enddatePicker = makePicker(2);
    view()->installEventFilter(this);
}

QCalendarWidget *IntegralTimePickerView::makePicker(int tag) {
    // The calendar stands where a phone shows the keyboard, on the backdrop below the panel.
    auto *picker = new QCalendarWidget(view());
    picker->setObjectName(tag == 1 ? QStringLiteral("startdatePicker") : QStringLiteral("enddatePicker"));
    // Days after m_latest, the date at construction, cannot be picked, and a new calendar starts
    // on that day.
    picker->setMaximumDate(m_latest);
    picker->setSelectedDate(m_latest);
    picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    picker->setGridVisible(false);
    picker->setAutoFillBackground(true);
    picker->hide();
    // Every change of the picked day reaches the field: a click, the arrow keys, the wheel.
    connect(picker, &QCalendarWidget::selectionChanged, this, [this, picker, tag] {
        if (tag == 1)
            StartdateChanged(picker->selectedDate());
        else
            EnddateChanged(picker->selectedDate());
    });
    // Return (or a double click) closes the calendar; the field already holds its day.
    connect(picker, &QCalendarWidget::activated, this, &IntegralTimePickerView::endEditing);
    // The filter on the day grid's viewport catches wheel events before the calendar pages by
    // itself.
    if (auto *days = picker->findChild<QAbstractItemView *>())
        days->viewport()->installEventFilter(this);
    return picker;
}

void IntegralTimePickerView::turnByWheel(QCalendarWidget *picker, const QWheelEvent *event) {
    // A notch moves the picked day a month, the way the calendar turns its page; a page of its own would
    // leave the field behind the day the user sees.
    m_wheelAngle += event->angleDelta().y();
    // Wheel deltas add up and each 120 is a notch: deltas of 40, 40 and 40 make one notch, and 250
    // makes two with 10 kept for the next turn.
    const int notches = m_wheelAngle / 120;
    if (notches == 0)
        return;
    m_wheelAngle -= notches * 120;
    // A positive delta moves back in time, so two notches put the day two months earlier.
    const QDate day = picker->selectedDate().addMonths(-notches);
    // Clamping to the calendar's range keeps the wheel from passing m_latest.
    picker->setSelectedDate(std::clamp(day, picker->minimumDate(), picker->maximumDate()));
}

void IntegralTimePickerView::placePickers() {
    const QSize size = view()->size();
    // Both calendars share one place, full width along the bottom of the backdrop and 260 pixels
    // high.
    for (QCalendarWidget *picker : {m_startdatePicker, m_enddatePicker})
        picker->setGeometry(0, size.height() - PickerHeight, size.width(), PickerHeight);
}

bool IntegralTimePickerView::eventFilter(QObject *watched, QEvent *event) {
    // The check on m_startdatePicker keeps this idle before buildPanel has made the calendars;
    // returning true stops the calendar paging on its own.
    if (event->type() == QEvent::Wheel && m_startdatePicker) {
        for (QCalendarWidget *picker : {m_startdatePicker, m_enddatePicker}) {
            if (picker->isAncestorOf(qobject_cast<QWidget *>(watched))) {
                turnByWheel(picker, static_cast<QWheelEvent *>(event));
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A press opens the field's calendar but still passes on to the base filter.
        if (watched == m_startfield)
            beginEditing(1);
        else if (watched == m_endfield)
            beginEditing(2);
    } else if (watched == view() && event->type() == QEvent::Resize && m_startdatePicker) {
        placePickers();
    }
    return PopupView::eventFilter(watched, event);
}

void IntegralTimePickerView::SHOW() {
    // State 0 is the shown pop-up here, so this call hides it; any other state shows it.
    if (state() == 0) {
        hideExtendedChooseView();
        return;
    }
    show();
    placePickers();
    view()->setFocus();
}

QCalendarWidget *IntegralTimePickerView::editingPicker() const {
    if (m_editing == 1)
        return m_startdatePicker;
    if (m_editing == 2)
        return m_enddatePicker;
    return nullptr;
}

void IntegralTimePickerView::beginEditing(int tag) {
    // Editing starts only while the pop-up shows and only for tag 1 or 2; any open calendar closes
    // first, so at most one shows.
    if (state() != 0 || (tag != 1 && tag != 2))
        return;
    endEditing();
    m_editing = tag;
    QLineEdit *field = tag == 1 ? m_startfield : m_endfield;
    QCalendarWidget *picker = editingPicker();
    if (field->text().isEmpty())
        field->setText(Clock::now().toLocalTime().date().toString(DateFormat));
    // A text that does not parse leaves the calendar on its previous day.
    const QDate shown = QDate::fromString(field->text(), DateFormat);
    if (shown.isValid())
        picker->setSelectedDate(shown);
    placePickers();
    picker->show();
    picker->raise();
    // The calendar stands in for the keyboard, so the keys go to it.
    picker->setFocus();
}

void IntegralTimePickerView::endEditing() {
    m_editing = 0;
    if (m_startdatePicker) {
        m_startdatePicker->hide();
        m_enddatePicker->hide();
    }
}

void IntegralTimePickerView::StartdateChanged(const QDate &date) {
    // A date that is invalid or after m_latest leaves the field as it was.
    if (date.isValid() && date <= m_latest)
        m_startfield->setText(date.toString(DateFormat));
}

void IntegralTimePickerView::EnddateChanged(const QDate &date) {
    if (date.isValid() && date <= m_latest)
        m_endfield->setText(date.toString(DateFormat));
}

void IntegralTimePickerView::MakeSureAction() {
    if (state() != 0)
        return;
    const QDate start = QDate::fromString(m_startfield->text(), DateFormat);
    const QDate end = QDate::fromString(m_endfield->text(), DateFormat);
    // Only two valid dates are compared, so an empty field passes the check; with a start after
    // its end the alert shows and the pop-up stays open.
    if (start.isValid() && end.isValid() && Utils::compareOneDay(start.startOfDay(), end.startOfDay()) > 0) {
        Utils::showAlertView(QStringLiteral("开始时间不能大于结束时间,请重新选择!"));
        return;
    }
    endEditing();
    if (m_delegate)
        m_delegate->RightButtonAction();
    hideExtendedChooseView();
}

void IntegralTimePickerView::cancelAction() {
    hideExtendedChooseView();
}

void IntegralTimePickerView::hideExtendedChooseView() {
    // Hiding acts only on a shown pop-up and closes any calendar first.
    if (state() != 0)
        return;
    endEditing();
    hide();
}
