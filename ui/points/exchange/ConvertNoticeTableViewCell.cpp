/*
 * A fixed-height row showing a name and a value in plain black text, with its own grey fill and a
 * thin bottom line.
 */
#include "ConvertNoticeTableViewCell.h"

#include <QLabel>
#include <QPainter>

ConvertNoticeTableViewCell::ConvertNoticeTableViewCell(const QString &name, const QString &value,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_name(new QLabel(name, this))
    , m_value(new QLabel(value, this)) {
    setObjectName(QStringLiteral("cell"));
    setFixedHeight(Height);
    for (QLabel *label : {m_name, m_value}) {
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("font-size: 14px; color: black;"));
    }
    m_value->setObjectName(QStringLiteral("valueLabel"));
}

void ConvertNoticeTableViewCell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The name spans 15 to 165, and the value starts at 170 and stops 15 short of the right edge.
    // At a width of 375, the value is 190 wide.
    m_name->setGeometry(15, 0, 150, Height);
    m_value->setGeometry(170, 0, width() - 185, Height);
}

void ConvertNoticeTableViewCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(231, 231, 231));
    painter.setPen(QPen(Qt::black, 0.5));
    // The 0.5-wide line is centred 0.25 above the bottom, so it lies wholly inside the 25-high
    // row.
    painter.drawLine(QPointF(0, Height - 0.25), QPointF(width(), Height - 0.25));
}
