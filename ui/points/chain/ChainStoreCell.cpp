/*
 * A table cell for one store record. setRecord lays out the wrapped name and the two available
 * balances below it, and rowHeight derives the same height from the same name measurement, so the
 * table's row and the cell's labels agree. The cell tracks its own pressed state to draw a grey
 * highlight, and it emits tapped with its row when a left press is released inside it.
 */
#include "ChainStoreCell.h"

#include "ChainText.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

const QString ChainStoreCell::Identifier = QStringLiteral("cell1");

namespace {
constexpr int ShopNamePixels = 17; // screens taller than 650 points

int nameHeight(const QJsonObject &record, int width) {
    // The name column is width - 143 wide, the same as m_name's geometry in setRecord. Changing
    // one without the other lets the name overflow its row or leaves a gap.
    return ChainText::fittedHeight(ChainText::value(record, "shopName"), width - 143, ShopNamePixels, true);
}
} // namespace

int ChainStoreCell::rowHeight(const QJsonObject &record, int width) {
    // The name's height, plus 85 for the two balance lines and their margins (the second ends at m
    // + 80), plus 1 for the separator. A name 20 high gives 106 at any width.
    return nameHeight(record, width) + 85 + 1;
}

ChainStoreCell::ChainStoreCell(QWidget *parent)
    : TableViewCell(Identifier, parent) {
    setObjectName(Identifier);
    setCursor(Qt::PointingHandCursor);
    // Geometry and texts are left empty here; setRecord places every label once the width and
    // record are known.
    m_name = ChainText::nameLabel(QString(), QRect(), ShopNamePixels, this);
    m_nameCaption = ChainText::label(QStringLiteral("门店名称 :"), QRect(), 17, this, true);
    m_nameCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_dpCaption = ChainText::label(QStringLiteral("可用单品积分 :"), QRect(), 15, this);
    m_dp = ChainText::label(QString(), QRect(), 15, this);
    m_baseCaption = ChainText::label(QStringLiteral("可用非单品积分 :"), QRect(), 15, this);
    m_base = ChainText::label(QString(), QRect(), 15, this);
    for (QLabel *value : {m_dp, m_base}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("color: red; font-size: 15px;"));
    }
}

ChainStoreCell::ChainStoreCell(const QJsonObject &record, int width, QWidget *parent)
    : ChainStoreCell(parent) {
    resize(width, rowHeight(record, width));
    setRecord(record, width);
}

void ChainStoreCell::setRecord(const QJsonObject &record, int width) {
    const int m = nameHeight(record, width);
    m_name->setText(ChainText::value(record, "shopName"));
    // The name starts at x 95, beside the 80-wide caption, and takes the measured height m, so
    // everything below is offset by m.
    m_name->setGeometry(95, 5, width - 143, m);
    m_nameCaption->setGeometry(8, 5, 80, m);
    m_dpCaption->setGeometry(8, m + 15, 140, 30);
    // A missing balance shows as 0.00.
    m_dp->setText(ChainText::value(record, "baseDpIntegral", QStringLiteral("0.00")));
    m_dp->setGeometry(110, m + 15, width - 165, 30);
    m_baseCaption->setGeometry(8, m + 50, 140, 30);
    m_base->setText(ChainText::value(record, "baseIntegral", QStringLiteral("0.00")));
    m_base->setGeometry(130, m + 50, width - 185, 30);
}

QStringList ChainStoreCell::values() const {
    return {m_dp->text(), m_base->text()};
}

void ChainStoreCell::prepareForReuse() {
    m_pressed = false;
}

void ChainStoreCell::mousePressEvent(QMouseEvent *event) {
    // A press with any other button clears the pressed state, so its release is not a tap.
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void ChainStoreCell::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the cell cancels the tap, and a negative row() is never emitted.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (tap && row() >= 0)
        emit tapped(row());
}

void ChainStoreCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The pressed state switches the fill to grey until the release repaints the cell white.
    painter.fillRect(rect(), m_pressed ? QColor(217, 217, 217) : Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    painter.drawLine(QPointF(0, height() - 1), QPointF(width(), height() - 1));
    // The disclosure indicator.
    painter.setPen(QPen(QColor(199, 199, 204), 2));
    const qreal x = width() - 20;
    const qreal y = height() / 2.0;
    painter.drawPolyline(QPolygonF({QPointF(x, y - 6), QPointF(x + 6, y), QPointF(x, y + 6)}));
}
