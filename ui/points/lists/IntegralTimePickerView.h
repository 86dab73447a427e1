#pragma once

#include "platform/overlays/PopupView.h"

#include <QDate>
#include <QPointer>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QWheelEvent;

// What the date-range pop-up tells the screen that shows it.
class IntegralTimePickerViewDelegate {
public:
    virtual ~IntegralTimePickerViewDelegate() = default;
    // The user confirmed a range whose start is not after its end; the screen reads the two fields.
    virtual void RightButtonAction() = 0;
};

// The date-range pop-up: a start and an end date ("yyyy-MM-dd"), each picked on a calendar that takes the
// place of the keyboard, with no day after the pop-up's creation selectable. The fields keep their texts
// between shows.
class IntegralTimePickerView : public PopupView {
    Q_OBJECT
public:
    explicit IntegralTimePickerView(QObject *parent = nullptr);

    void setDelegate(IntegralTimePickerViewDelegate *delegate) { m_delegate = delegate; }

    // Shows a hidden pop-up, hides a shown one.
    void SHOW();

    // Starts editing a field (tag 1 start, 2 end): an empty field gets today's date and its calendar shows.
    void beginEditing(int tag);
    void endEditing();
    void StartdateChanged(const QDate &date);
    void EnddateChanged(const QDate &date);
    void MakeSureAction();
    void cancelAction();
    void hideExtendedChooseView();

    int isShow() const { return state(); }
    QDate latestDate() const { return m_latest; }

    // The widgets (null before the first show).
    QLineEdit *startfield() const { return m_startfield; }
    QLineEdit *endfield() const { return m_endfield; }
    QCalendarWidget *startdatePicker() const { return m_startdatePicker; }
    QCalendarWidget *enddatePicker() const { return m_enddatePicker; }
    QCalendarWidget *editingPicker() const; // the calendar that shows, if any

protected:
    void buildPanel(QWidget *panel) override;
    QRect panelGeometry(const QSize &windowSize) const override;
    void backdropTapped() override { hideExtendedChooseView(); }
    QAbstractButton *defaultButton() const override { return m_confirmButton; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCalendarWidget *makePicker(int tag);
    void placePickers();
    void turnByWheel(QCalendarWidget *picker, const QWheelEvent *event);

    IntegralTimePickerViewDelegate *m_delegate = nullptr;
    QDate m_latest;
    QLineEdit *m_startfield = nullptr;
    QLineEdit *m_endfield = nullptr;
    QCalendarWidget *m_startdatePicker = nullptr;
    QCalendarWidget *m_enddatePicker = nullptr;
    QAbstractButton *m_confirmButton = nullptr;
    int m_editing = 0;
    int m_wheelAngle = 0;
};
