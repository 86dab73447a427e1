#include "CollectionRecordCell.h"

#include "ChainText.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr qreal NamePixels = 14.5;
} // namespace

CollectionRecordCell::CollectionRecordCell(const QJsonObject &record, Side side, int width, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cell1"));
    const bool headquarters = side == Side::Headquarters;
    const QString name = ChainText::value(record, headquarters ? "shopName" : "masterShopName");
    const int m = ChainText::fittedHeight(name, width - 98, NamePixels, true);
    m_name = ChainText::nameLabel(name, QRect(90, 8, width - 98, m), NamePixels, this);
    ChainText::label(headquarters ? QStringLiteral("门店名称 :") : QStringLiteral("总店名称 :"),
                     QRect(8, 8, 90, m), NamePixels, this, true)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QString dp = QStringLiteral("%1分").arg(ChainText::value(record, "dpIntegral"));
    const QString base = QStringLiteral("%1分").arg(ChainText::value(record, "integral"));
    const int o = std::max(20, ChainText::fittedHeight(dp, width - 152, 15));
    const int a = std::max(20, ChainText::fittedHeight(base, width - 164, 15));
    ChainText::label(QStringLiteral("归集总部单品积分 :"), QRect(8, m + 18, 140, o), 14, this);
    m_values << ChainText::label(dp, QRect(134, m + 18, width - 152, o), 15, this);
    ChainText::label(QStringLiteral("归集总部非单品积分 :"), QRect(8, m + o + 23, 160, a), 14, this);
    m_values << ChainText::label(base, QRect(146, m + o + 23, width - 164, a), 15, this);
    const int operatorY = m + o + 23 + a + 5;
    ChainText::label(QStringLiteral("操作员 :"), QRect(8, operatorY, 60, 20), 14, this);
    m_values << ChainText::label(ChainText::value(record, "operatorName"),
                                 QRect(70, operatorY, width - 88, 20), 15, this);
    const int timeY = operatorY + 25;
    ChainText::label(QStringLiteral("操作时间 :"), QRect(8, timeY, 80, 20), 14, this);
    m_values << ChainText::label(ChainText::value(record, "operatorTimeMbile"),
                                 QRect(80, timeY, width - 84, 20), 15, this);
    for (int index = 0; index < 3; ++index) {
        m_values.at(index)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_values.at(index)->setStyleSheet(QStringLiteral("color: red; font-size: 15px;"));
    }
    m_values.at(0)->setWordWrap(true);
    m_values.at(1)->setWordWrap(true);
    m_values.at(3)->setStyleSheet(QStringLiteral("color: rgb(85,85,85); font-size: 15px;"));
    m_lineY = timeY + 20 + 4;
    setFixedHeight(m_lineY + 1 + 1);
}

QStringList CollectionRecordCell::values() const {
    QStringList texts;
    for (QLabel *label : m_values)
        texts << label->text();
    return texts;
}

void CollectionRecordCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    painter.drawLine(QPointF(0, m_lineY + 0.25), QPointF(width(), m_lineY + 0.25));
}
