/*
 * Supplies the points screens' icons: each getter first tries a bundled resource image by name
 * and, when it is absent, paints the same motif with QPainter on a transparent double-resolution
 * canvas.
 */
#include "PointsArtwork.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace {
QPixmap canvas(const QSize &size) {
    // The pixmap holds twice the requested pixels with a device pixel ratio of 2, so painting uses
    // logical coordinates and stays sharp on high-density screens.
    QPixmap pixmap(size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QPixmap PointsArtwork::bundled(const QString &name, const QSize &size) {
    const QString path = QStringLiteral(":/images/points/") + name;
    // A null pixmap tells the caller to draw the image itself.
    if (!QFile::exists(path))
        return {};
    // Scaled smoothly to fit twice the requested size, keeping the aspect ratio.
    return QPixmap(path).scaled(size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QIcon PointsArtwork::searchItem() {
    QPixmap pixmap = canvas(QSize(22, 22));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    // A magnifier: an 11-unit ring with a round-capped handle running to the lower right.
    painter.drawEllipse(QRectF(3, 3, 11, 11));
    painter.drawLine(QPointF(12.5, 12.5), QPointF(19, 19));
    return QIcon(pixmap);
}

QPixmap PointsArtwork::ruleJifen(int side) {
    QPixmap image = bundled(QStringLiteral("rulejifen.png"), QSize(side, side));
    if (!image.isNull())
        return image;
    // Drawn version: an orange disc inset one unit, with a bold white character centred on it.
    QPixmap pixmap = canvas(QSize(side, side));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 150, 0));
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The glyph is 60% of the coin: a side of 20 gives a 12-pixel font.
    font.setPixelSize(side * 6 / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QStringLiteral("积"));
    return pixmap;
}

QPixmap PointsArtwork::groupIcon(bool single) {
    const QSize size(18, 18);
    QPixmap image = bundled(single ? QStringLiteral("yes.png") : QStringLiteral("no.png"), size);
    if (!image.isNull())
        return image;
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // single picks a red disc with a check mark, otherwise a blue disc with a cross.
    painter.setBrush(single ? QColor(255, 64, 64) : QColor(34, 99, 199));
    painter.drawEllipse(QRectF(1, 1, 16, 16));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (single) {
        painter.drawPolyline(QPolygonF({QPointF(5, 9.5), QPointF(8, 12.5), QPointF(13, 6)}));
    } else {
        painter.drawLine(QPointF(6, 6), QPointF(12, 12));
        painter.drawLine(QPointF(12, 6), QPointF(6, 12));
    }
    return pixmap;
}

QPixmap PointsArtwork::chainButtonIcon(bool detail) {
    const QSize size(18, 18);
    QPixmap image = bundled(detail ? QStringLiteral("mingxi.png") : QStringLiteral("guiji.png"), size);
    if (!image.isNull())
        return image;
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (detail) {
        // detail draws a sheet with three lines; otherwise the strokes converge on one point.
        painter.drawRoundedRect(QRectF(3, 2, 12, 14), 1.5, 1.5);
        for (qreal y : {6.0, 9.0, 12.0})
            painter.drawLine(QPointF(6, y), QPointF(12, y));
    } else {
        // Arrows gathering into one point.
        painter.drawLine(QPointF(3, 3), QPointF(9, 9));
        painter.drawLine(QPointF(15, 3), QPointF(9, 9));
        painter.drawLine(QPointF(9, 9), QPointF(9, 16));
        painter.drawPolyline(QPolygonF({QPointF(6, 13), QPointF(9, 16), QPointF(12, 13)}));
    }
    return pixmap;
}
