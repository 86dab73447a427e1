/*
 * Draws a label at a fractional pixel size by laying the text out in a font twice that size and
 * painting it at half scale. fittedHeight measures with the same doubled font, so a row's height
 * matches the painted text.
 */
#include "HalfPixelLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

HalfPixelLabel::HalfPixelLabel(const QString &text, qreal pixelSize, bool bold, QWidget *parent)
    : QLabel(text, parent)
    , m_pixelSize(pixelSize) {
    setTextFormat(Qt::PlainText);
    setFont(doubledFont(pixelSize, bold));
}

QFont HalfPixelLabel::doubledFont(qreal pixelSize, bool bold) {
    QFont font;
    // For example, 14.5 gives a 29-pixel font, and 14.25 (28.5 doubled) also rounds to 29.
    font.setPixelSize(int(std::lround(pixelSize * 2)));
    font.setBold(bold);
    return font;
}

int HalfPixelLabel::fittedHeight(const QString &text, int width, qreal pixelSize, bool bold) {
    const QRect doubled =
        QFontMetrics(doubledFont(pixelSize, bold))
            .boundingRect(QRect(0, 0, std::max(1, width * 2), INT_MAX), Qt::TextWordWrap, text);
    // Halving rounds up, so 41 doubled pixels become 21.
    return (doubled.height() + 1) / 2;
}

void HalfPixelLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(0.5, 0.5);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    // The rectangle is twice the widget's size, so after scale(0.5) it covers the widget exactly.
    painter.drawText(QRect(0, 0, width() * 2, height() * 2), flags, text());
}
