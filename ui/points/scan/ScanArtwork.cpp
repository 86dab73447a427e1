/*
 * Each public function first tries a bundled resource image through bundled, scaled to the
 * requested size. Only when that image is missing does it draw a substitute with QPainter on a
 * transparent pixmap. scanFrame is always drawn and never loaded. The colours and sizes used by
 * the drawings are fixed here, so the drawn versions need no resources at all.
 */
#include "ScanArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor lineColor(64, 220, 96);
const QColor frameColor(64, 220, 96);

QPixmap transparentPixmap(const QSize &size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

// An empty size returns the image at its own size. Any other size stretches it to exactly that
// size, ignoring the aspect ratio, so a 220×2 request yields a 220×2 line.
QPixmap ScanArtwork::bundled(const QString &name, const QSize &size) {
    QPixmap pixmap(QStringLiteral(":/images/") + name);
    if (pixmap.isNull() || size.isEmpty())
        return pixmap;
    return pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap ScanArtwork::scanLine(const QSize &size) {
    if (QPixmap image = bundled(QStringLiteral("line.png"), size); !image.isNull())
        return image;
    // The fallback is a horizontal gradient that fills the whole size: transparent at both ends
    // and green in the middle.
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.5, lineColor);
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

QPixmap ScanArtwork::scanFrame(const QSize &size) {
    QPixmap pixmap = transparentPixmap(size);
    // An empty size returns the blank pixmap before any QPainter is opened on it.
    if (size.isEmpty())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 140), 1));
    // The half-pixel inset puts the 1-pixel border on the outermost pixels instead of straddling
    // the edge.
    painter.drawRect(QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const int corner = 18;
    const int thick = 4;
    const int w = size.width();
    const int h = size.height();
    // Eight bars, two per corner, each 18 long and 4 thick, forming an L at each corner. Example
    // with a 280×230 frame: the top-right bars are at (262,0,18,4) and (276,0,4,18).
    for (const QRect &bar :
         {QRect(0, 0, corner, thick), QRect(0, 0, thick, corner), QRect(w - corner, 0, corner, thick),
          QRect(w - thick, 0, thick, corner), QRect(0, h - thick, corner, thick),
          QRect(0, h - corner, thick, corner), QRect(w - corner, h - thick, corner, thick),
          QRect(w - thick, h - corner, thick, corner)})
        painter.fillRect(bar, frameColor);
    return pixmap;
}

// Indexes 1 and 2 have their own drawings. Any other index, including 3, draws the list.
QPixmap ScanArtwork::bottomIcon(int index) {
    const QSize size(35, 35);
    if (QPixmap image = bundled(QStringLiteral("scan_item%1.png").arg(index), size); !image.isNull())
        return image;
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (index) {
    case 1: // a keypad
        painter.drawRoundedRect(QRectF(4, 8, 27, 19), 3, 3);
        // Two rows of four dots: x from 9.5 to 26 in steps of 5.5, at y 13.5 and 18.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col)
                painter.drawPoint(QPointF(9.5 + col * 5.5, 13.5 + row * 4.5));
        painter.drawLine(QPointF(11, 23), QPointF(24, 23));
        break;
    case 2: // an open book
        painter.drawLine(QPointF(17.5, 9), QPointF(17.5, 28));
        painter.drawPolyline(QPolygonF{{17.5, 9}, {5, 7}, {5, 26}, {17.5, 28}});
        painter.drawPolyline(QPolygonF{{17.5, 9}, {30, 7}, {30, 26}, {17.5, 28}});
        break;
    default: // a list
        painter.drawRoundedRect(QRectF(6, 4, 23, 27), 3, 3);
        for (int row = 0; row < 3; ++row)
            painter.drawLine(QPointF(11, 11.5 + row * 6), QPointF(24, 11.5 + row * 6));
        break;
    }
    return pixmap;
}

// showsTurnOff selects the lit look: a yellow disc with a dark body. Otherwise the disc is
// translucent dark and the body is white.
QPixmap ScanArtwork::torch(bool showsTurnOff) {
    const QSize size(44, 44);
    const QString name =
        showsTurnOff ? QStringLiteral("flashlight_close.png") : QStringLiteral("flashlight_open.png");
    if (QPixmap image = bundled(name, size); !image.isNull())
        return image;
    QPixmap pixmap = transparentPixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(showsTurnOff ? QBrush(QColor(255, 230, 120)) : QBrush(QColor(0, 0, 0, 90)));
    painter.drawEllipse(QRectF(2, 2, 40, 40));
    // The body is a head 12 wide at the top, narrowing to a handle 6 wide that runs from y 19 to
    // 32.
    QPainterPath body;
    body.moveTo(16, 12);
    body.lineTo(28, 12);
    body.lineTo(25, 19);
    body.lineTo(25, 32);
    body.lineTo(19, 32);
    body.lineTo(19, 19);
    body.closeSubpath();
    painter.setBrush(showsTurnOff ? QBrush(QColor(60, 60, 60)) : QBrush(Qt::white));
    painter.setPen(Qt::NoPen);
    painter.drawPath(body);
    return pixmap;
}
