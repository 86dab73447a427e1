/*
 * Filters mouse and wheel events on a horizontal pager's viewport and the widgets in it. A left
 * press stays pending until it moves past DragThreshold; it then either gives way to a vertical
 * drag or moves the horizontal scroll bar with the pointer. Horizontal wheel deltas move the bar
 * directly, and a quiet timer marks their end. At the end of either movement, settle picks a page
 * from the start offset and the distance moved, then jumps or animates there and emits cameToRest.
 * takeHold stops any running snap and emits movedByUser before each new movement.
 */
#include "platform/input/PagerMouseInput.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// A drag shorter than this share of a page slides back; a wheel turn of any size moves on.
constexpr int DragPageShare = 6;
// A wheel without pixel deltas (a mouse wheel) moves this many pixels per notch (120).
constexpr int PixelsPerNotch = 60;
} // namespace

PagerMouseInput::PagerMouseInput(QAbstractScrollArea *pager)
    : QObject(pager)
    , m_pagerObject(pager)
    , m_wheelQuiet(new QTimer(this)) {
    m_wheelQuiet->setSingleShot(true);
    m_wheelQuiet->setInterval(WheelQuietMs);
    // A wheel scroll settles with a minimum of 1 pixel, so any net movement goes on to the next
    // page in its direction.
    connect(m_wheelQuiet, &QTimer::timeout, this, [this] {
        m_wheeling = false;
        settle(offset() - m_startOffset, 1);
    });
    QWidget *viewport = pager->viewport();
    viewport->installEventFilter(this);
    // Widgets created inside the viewport after this point are not filtered.
    const auto inside = viewport->findChildren<QWidget *>();
    for (QWidget *widget : inside)
        widget->installEventFilter(this);
}

int PagerMouseInput::pageWidth() const {
    return pager() ? pager()->viewport()->width() : 0;
}

int PagerMouseInput::pageCount() const {
    const int width = pageWidth();
    if (width <= 0)
        return 1;
    // Example: a width of 400 and a maximum of 800 give 2 + 1 = 3 pages. Rounding absorbs a
    // maximum that is not an exact multiple of the width.
    return int(std::lround(double(pager()->horizontalScrollBar()->maximum()) / width)) + 1;
}

bool PagerMouseInput::isMoving() const {
    return m_press == Press::Dragging || m_wheeling || m_snap;
}

int PagerMouseInput::offset() const {
    return pager() ? pager()->horizontalScrollBar()->value() : 0;
}

void PagerMouseInput::setOffset(int value) {
    if (pager())
        pager()->horizontalScrollBar()->setValue(value);
}

bool PagerMouseInput::eventFilter(QObject *, QEvent *event) {
    if (!pager())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return mouseEvent(event);
    case QEvent::Wheel:
        return wheelEvent(event);
    default:
        return false;
    }
}

bool PagerMouseInput::mouseEvent(QEvent *event) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Another press during a drag is swallowed; presses of other buttons pass on untouched.
        if (mouse->button() != Qt::LeftButton || m_press == Press::Dragging)
            return m_press == Press::Dragging;
        m_press = Press::Pending;
        m_pressAt = at;
        return false; // the press still reaches the page: it may become a click
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton) || m_press == Press::None || m_press == Press::Vertical)
            return false;
        const QPoint moved = at - m_pressAt;
        if (m_press == Press::Pending) {
            // Vertical is kept until the release, so a drag that began vertically never turns
            // horizontal later.
            if (std::abs(moved.y()) > DragThreshold && std::abs(moved.y()) >= std::abs(moved.x())) {
                m_press = Press::Vertical; // the list's own drag (scrolling, pulling to refresh)
                return false;
            }
            if (std::abs(moved.x()) <= DragThreshold)
                return false;
            takeHold();
            m_startOffset = offset();
            m_press = Press::Dragging;
        }
        // Example: a start offset of 400 and the pointer 50 pixels to the right of the press give
        // 350; the scroll bar clamps values outside its range.
        setOffset(m_startOffset - (at.x() - m_pressAt.x()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool dragged = m_press == Press::Dragging;
        m_press = Press::None;
        if (dragged)
            settle(offset() - m_startOffset, std::max(1, pageWidth() / DragPageShare));
        return dragged; // a drag is no click
    }
    default:
        return false;
    }
}

bool PagerMouseInput::wheelEvent(QEvent *event) {
    auto *wheel = static_cast<QWheelEvent *>(event);
    const QPoint angle = wheel->angleDelta();
    const QPoint pixels = wheel->pixelDelta();
    // Pixel deltas win when present; a plain mouse wheel reports only angles.
    const bool horizontal = pixels.isNull() ? std::abs(angle.x()) > std::abs(angle.y())
                                            : std::abs(pixels.x()) > std::abs(pixels.y());
    if (!horizontal)
        return false;
    if (!m_wheeling) {
        takeHold();
        m_wheeling = true;
        m_startOffset = offset();
    }
    // One notch of 120 moves 60 pixels. The delta is subtracted, so a positive delta moves toward
    // the first page.
    const int delta = pixels.isNull() ? angle.x() * PixelsPerNotch / 120 : pixels.x();
    setOffset(offset() - delta);
    // Restarted on every turn, so the timer fires only WheelQuietMs after the last one.
    m_wheelQuiet->start();
    return true;
}

void PagerMouseInput::takeHold() {
    // The snap stops where it is, so the new movement starts from the current offset. m_snap is
    // cleared first, so isMoving no longer counts the snap.
    if (m_snap) {
        QVariantAnimation *snap = m_snap;
        m_snap = nullptr;
        snap->stop();
    }
    emit movedByUser();
}

// Example: a width of 400 with a start of 400 (page 1). An offset of 470 is a move of 70; with a
// minimum of 66 that gives ceil(1.175) = 2, or 800. A move of 50 stays on page 1. An offset of 330
// is a move of −70, giving floor(0.825) = 0.
void PagerMouseInput::settle(int movedBy, int minimum) {
    const int width = pageWidth();
    if (width <= 0)
        return;
    const double at = double(offset()) / width;
    int page = int(std::lround(double(m_startOffset) / width));
    if (movedBy >= minimum)
        page = int(std::ceil(at));
    else if (movedBy <= -minimum)
        page = int(std::floor(at));
    // Keeps a drag past either end settling on the first or last page.
    page = std::clamp(page, 0, pageCount() - 1);
    const int target = page * width;

    // Without a duration, or when the pager is already on the target, it jumps and reports at
    // once.
    if (m_snapMs <= 0 || offset() == target) {
        setOffset(target);
        emit cameToRest();
        return;
    }
    auto *snap = new QVariantAnimation(this);
    snap->setDuration(m_snapMs);
    snap->setStartValue(offset());
    snap->setEndValue(target);
    snap->setEasingCurve(QEasingCurve::OutCubic);
    connect(snap, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toInt()); });
    connect(snap, &QVariantAnimation::finished, this, [this, snap] {
        // A snap that has since been replaced or stopped by takeHold reports nothing.
        if (m_snap != snap)
            return;
        m_snap = nullptr;
        emit cameToRest();
    });
    m_snap = snap;
    // The animation deletes itself when it stops, which nulls the m_snap QPointer.
    snap->start(QAbstractAnimation::DeleteWhenStopped);
}

QAbstractScrollArea *PagerMouseInput::pager() const {
    return qobject_cast<QAbstractScrollArea *>(m_pagerObject.data());
}
