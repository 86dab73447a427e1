#include "PointsDetailCell.h"

#include "ui/points/lists/TwoToneLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <climits>

namespace {
constexpr int LineHeight = 20;
constexpr int TextX = 8;
constexpr int PixelSize = 15;
} // namespace

PointsDetailCell::PointsDetailCell(const QString &record, int width, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cell2"));
    const QStringList parts = record.split(QLatin1Char(','));
    const int textWidth = width - TextX;
    const int lines = std::min<int>(MaxLines, std::max<int>(3, int(parts.size())));
    int y = 0;
    for (int index = 0; index < lines; ++index) {
        const QString text = parts.value(index);
        m_lines << text;
        if (index == 0) {
            auto *first = new TwoToneLabel(text, 5, PixelSize, this);
            first->setGeometry(TextX, 0, textWidth, LineHeight);
            y = LineHeight;
            continue;
        }
        auto *label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("font-size: %1px; color: black;").arg(PixelSize));
        int height = LineHeight;
        if (index == 1) {
            label->setWordWrap(true);
            QFont font;
            font.setPixelSize(PixelSize);
            height = text.isEmpty() ? 0
                                    : QFontMetrics(font)
                                          .boundingRect(QRect(0, 0, std::max(1, textWidth), INT_MAX),
                                                        Qt::TextWordWrap, text)
                                          .height();
        }
        label->setGeometry(TextX, y, textWidth, height);
        y += height;
    }
    setFixedHeight(y + 1);
}

QStringList PointsDetailCell::lineTexts() const {
    return m_lines;
}

void PointsDetailCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 200), 0.5));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
