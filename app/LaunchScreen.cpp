/*
 * Paints the launch screen: a red fill with the application's name in bold white.
 */
#include "LaunchScreen.h"

#include <QPainter>

LaunchScreen::LaunchScreen(QWidget *parent)
    : QWidget(parent) {
    // The fill covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LaunchScreen::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(225, 64, 64));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, height() * 2 / 5 - 30, width(), 60), Qt::AlignCenter, QStringLiteral("积点通"));
}
