#include "ChainStoreCell.h"

#include "ChainText.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

ChainStoreCell::ChainStoreCell(const QJsonObject &record, int row, int width, QWidget *parent)
    : QWidget(parent)
    , m_row(row) {
    setObjectName(QStringLiteral("cell1"));
    setCursor(Qt::PointingHandCursor);
    const int namePixels = 17; // screens taller than 650 points
    const QString name = ChainText::value(record, "shopName");
    const int m = ChainText::fittedHeight(name, width - 143, namePixels, true);
    m_name = ChainText::nameLabel(name, QRect(95, 5, width - 143, m), namePixels, this);
    ChainText::label(QStringLiteral("门店名称 :"), QRect(8, 5, 80, m), 17, this, true)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ChainText::label(QStringLiteral("可用单品积分 :"), QRect(8, m + 15, 140, 30), 15, this);
    m_dp = ChainText::label(ChainText::value(record, "baseDpIntegral", QStringLiteral("0.00")),
                            QRect(110, m + 15, width - 165, 30), 15, this);
    ChainText::label(QStringLiteral("可用非单品积分 :"), QRect(8, m + 50, 140, 30), 15, this);
    m_base = ChainText::label(ChainText::value(record, "baseIntegral", QStringLiteral("0.00")),
                              QRect(130, m + 50, width - 185, 30), 15, this);
    for (QLabel *value : {m_dp, m_base}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("color: red; font-size: 15px;"));
    }
    setFixedHeight(m + 85 + 1);
}

QStringList ChainStoreCell::values() const {
    return {m_dp->text(), m_base->text()};
}

void ChainStoreCell::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void ChainStoreCell::mouseReleaseEvent(QMouseEvent *event) {
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (tap)
        emit tapped(m_row);
}

void ChainStoreCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), m_pressed ? QColor(217, 217, 217) : Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    painter.drawLine(QPointF(0, height() - 1), QPointF(width(), height() - 1));
    // The disclosure indicator.
    painter.setPen(QPen(QColor(199, 199, 204), 2));
    const qreal x = width() - 20;
    const qreal y = height() / 2.0;
    painter.drawPolyline(QPolygonF({QPointF(x, y - 6), QPointF(x + 6, y), QPointF(x, y + 6)}));
}
