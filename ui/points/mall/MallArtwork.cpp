/*
 * Supplies the mall's pixmaps. Each public method first looks for a bundled resource under
 * ":/images/mall/" scaled to the asked size. Only when that resource is absent does it paint a
 * substitute with QPainter on a new pixmap of that size. The drawings are placed by fractions of
 * the width and height, so they follow whatever size is passed.
 */
#include "MallArtwork.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

// A missing resource gives a null pixmap, which callers test with isNull() to fall back to
// drawing. KeepAspectRatio can leave one side short: a 56x28 image asked at 28x28 comes back
// 28x14.
QPixmap MallArtwork::bundled(const QString &name, const QSize &size) {
    const QString path = QStringLiteral(":/images/mall/") + name;
    if (!QFile::exists(path))
        return {};
    return QPixmap(path).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap MallArtwork::tabIcon(int index, const QSize &size) {
    static const char *const names[] = {"shop_home.png", "shop_shopbus.png", "shop_order.png",
                                        "shop_address.png"};
    // An index outside 0..3 gets a null pixmap before the name table is read, so the switch's
    // default case only ever draws index 3.
    if (index < 0 || index > 3)
        return {};
    if (QPixmap image = bundled(QString::fromLatin1(names[index]), size); !image.isNull())
        return image;
    QPixmap image(size);
    // A transparent fill leaves only the white strokes visible on whatever the tab bar shows
    // beneath.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal w = size.width();
    // Points are fractions of the size: at the default 28x28 the house's roof peak lands at (14,
    // 4.2).
    const qreal h = size.height();
    QPainterPath path;
    switch (index) {
    case 0: // a house
        path.moveTo(w * 0.15, h * 0.5);
        path.lineTo(w * 0.5, h * 0.15);
        path.lineTo(w * 0.85, h * 0.5);
        path.moveTo(w * 0.25, h * 0.42);
        path.lineTo(w * 0.25, h * 0.85);
        path.lineTo(w * 0.75, h * 0.85);
        path.lineTo(w * 0.75, h * 0.42);
        break;
    case 1: // a cart
        path.moveTo(w * 0.1, h * 0.2);
        path.lineTo(w * 0.25, h * 0.2);
        path.lineTo(w * 0.35, h * 0.65);
        path.lineTo(w * 0.8, h * 0.65);
        path.lineTo(w * 0.88, h * 0.32);
        path.lineTo(w * 0.28, h * 0.32);
        // Both wheel radii use the width, so the wheels stay round even when the size is not
        // square.
        path.addEllipse(QPointF(w * 0.4, h * 0.8), w * 0.06, w * 0.06);
        path.addEllipse(QPointF(w * 0.74, h * 0.8), w * 0.06, w * 0.06);
        break;
    case 2: // a list
        path.addRoundedRect(QRectF(w * 0.2, h * 0.12, w * 0.6, h * 0.76), 2, 2);
        for (qreal y : {0.35, 0.5, 0.65}) {
            path.moveTo(w * 0.32, h * y);
            path.lineTo(w * 0.68, h * y);
        }
        break;
    default: // a pin
        path.addEllipse(QPointF(w * 0.5, h * 0.38), w * 0.12, w * 0.12);
        path.moveTo(w * 0.5, h * 0.9);
        // The pin's outline is two cubic curves from the tip at 90% height, up around the head
        // circle and back to the tip.
        path.cubicTo(w * 0.1, h * 0.45, w * 0.25, h * 0.08, w * 0.5, h * 0.1);
        path.cubicTo(w * 0.75, h * 0.08, w * 0.9, h * 0.45, w * 0.5, h * 0.9);
        break;
    }
    painter.drawPath(path);
    return image;
}

QPixmap MallArtwork::placeholder(const QSize &size) {
    if (QPixmap image = bundled(QStringLiteral("pnull.png"), size); !image.isNull())
        return image;
    QPixmap image(size);
    image.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter painter(&image);
    painter.setPen(QColor(0xb0, 0xb0, 0xb0));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("暂无图片"));
    return image;
}

QPixmap MallArtwork::singleMark(const QSize &size) {
    if (QPixmap image = bundled(QStringLiteral("singlePhoto.png"), size); !image.isNull())
        return image;
    QPixmap image(size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 64, 64));
    // The badge is inset 1 px left and right and 4 px top and bottom: at 40x24 it is a 38x16
    // rounded rectangle at (1, 4).
    painter.drawRoundedRect(QRectF(image.rect()).adjusted(1, 4, -1, -4), 4, 4);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("单品"));
    return image;
}
