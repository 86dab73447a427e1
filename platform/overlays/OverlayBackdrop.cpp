/*
 * Fills its rect with a translucent colour, turns a press and release on its own empty area into
 * tapped, and keeps Tab cycling among its own widgets.
 */
#include "platform/overlays/OverlayBackdrop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

OverlayBackdrop::OverlayBackdrop(const QColor &dim, QWidget *parent)
    : QWidget(parent)
    , m_dim(dim) {
    // No system background is drawn, so a colour with zero alpha leaves what lies below fully
    // visible.
    setAttribute(Qt::WA_NoSystemBackground);
}

void OverlayBackdrop::setDimColor(const QColor &dim) {
    m_dim = dim;
    update();
}

void OverlayBackdrop::paintEvent(QPaintEvent *) {
    if (m_dim.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_dim);
}

void OverlayBackdrop::mousePressEvent(QMouseEvent *event) {
    // Presses that reach here from a child (a panel's empty area) are swallowed but are no backdrop tap.
    m_pressed = childAt(event->position().toPoint()) == nullptr;
    event->accept();
}

void OverlayBackdrop::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // A tap needs both the press and the release on the backdrop itself, with the release inside
    // its rect.
    if (m_pressed && rect().contains(event->position().toPoint()) && !childAt(event->position().toPoint()))
        emit tapped();
    m_pressed = false;
}

bool OverlayBackdrop::focusNextPrevChild(bool next) {
    QWidget *from = QApplication::focusWidget();
    if (!from || (from != this && !isAncestorOf(from)))
        from = this;
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if ((w == this || isAncestorOf(w)) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // It returns true even when no widget qualifies, so focus never leaves for widgets outside.
    return true;
}
