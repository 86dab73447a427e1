/*
 * A fixed-height row of the exchange centre, with a black title on the left and a red,
 * right-aligned value, over its own grey fill and thin bottom line.
 */
#include "QXIntegralCenterTableViewCell.h"

#include <QLabel>
#include <QPainter>

QXIntegralCenterTableViewCell::QXIntegralCenterTableViewCell(const QString &title, const QString &value,
                                                             QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_value(new QLabel(value, this)) {
    setObjectName(QStringLiteral("Cell"));
    setFixedHeight(Height);
    for (QLabel *label : {m_title, m_value}) {
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("font-size: 14px; color: black;"));
    }
    m_value->setObjectName(QStringLiteral("labelValue"));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This replaces the style set in the loop, keeping the size but turning the value red.
    m_value->setStyleSheet(QStringLiteral("font-size: 14px; color: rgb(225,64,64);"));
}

void QXIntegralCenterTableViewCell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The title and value rectangles overlap. At a width of 375, the title spans 15 to 265 and the
    // value 187 to 360.
    m_title->setGeometry(15, 0, width() * 2 / 3, Height);
    m_value->setGeometry(width() / 2, 0, width() / 2 - 15, Height);
}

void QXIntegralCenterTableViewCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(231, 231, 231));
    painter.setPen(QPen(Qt::black, 0.5));
    // The 0.5-wide line is centred 0.25 above the bottom, so it stays inside the 25-high row.
    painter.drawLine(QPointF(0, Height - 0.25), QPointF(width(), Height - 0.25));
}
