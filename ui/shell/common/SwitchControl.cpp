/*
 * Paints a two-state switch on a checkable QAbstractButton, so clicks, Space and toggled() come
 * from the base class and only the drawing is custom.
 */
#include "SwitchControl.h"

#include <QPainter>

SwitchControl::SwitchControl(QWidget *parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The size is fixed at the 51 by 31 hint so that layouts never stretch the track.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
}

void SwitchControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(isChecked() ? Qt::NoPen : QPen(QColor(0xe5, 0xe5, 0xe5), 1.5));
    painter.setBrush(isChecked() ? QColor(0x4c, 0xd9, 0x64) : QColor(Qt::white));
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 2;
    // For 51 by 31 the track spans x 1 to 50 and the knob is 27 wide, so the knob starts at x 2
    // when off and at x 22 when on.
    const qreal x = isChecked() ? track.right() - knob - 1 : track.left() + 1;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}
