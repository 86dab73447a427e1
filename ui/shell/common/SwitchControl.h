#pragma once

#include <QAbstractButton>

// An on/off switch as phones draw it: a rounded track, green when on, with a round knob. A click or a tap
// flips it (toggled() follows); Space flips it when it has focus.
class SwitchControl : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchControl(QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    QSize sizeHint() const override { return QSize(51, 31); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
