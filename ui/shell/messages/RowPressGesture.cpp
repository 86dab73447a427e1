/*
 * Turns left-button mouse input on one row widget into tap and long-press signals by filtering
 * that row's events. A press records where the pointer and the row are on screen and starts a
 * single-shot hold timer. The timer's timeout sets m_held and emits longPressed. If the pointer,
 * or the row itself, shifts more than SlopPx before the hold, m_moved is set and the timer stops.
 * A release emits tapped only when neither flag is set.
 */
#include "RowPressGesture.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {
// Movement within this many pixels still counts as holding still.
constexpr qreal SlopPx = 8;
} // namespace

// Parented to the row, so the gesture is deleted with it; only the row's own events are filtered,
// not its children's.
RowPressGesture::RowPressGesture(QWidget *row)
    : QObject(row) {
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(LongPressMs);
    // m_held is set before the emit so that the later release does not also count as a tap.
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        m_held = true;
        emit longPressed();
    });
    row->installEventFilter(this);
}

bool RowPressGesture::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // All three flags are reset on each left press so the previous gesture leaves no trace;
        // returning true keeps the press from the row.
        m_pressed = true;
        m_moved = false;
        m_held = false;
        m_pressPos = mouse->globalPosition();
        // The row's top-left on screen, compared on each Move to notice the list scrolling under a
        // still pointer.
        m_pressRowPos = static_cast<QWidget *>(watched)->mapToGlobal(QPoint());
        m_holdTimer.start();
        return true;
    }
    case QEvent::Move: {
        // The list scrolled the row away under a resting pointer: a drag the list took over, or the keys.
        const QPoint rowPos = static_cast<QWidget *>(watched)->mapToGlobal(QPoint());
        if (m_pressed && !m_held && !m_moved && (rowPos - m_pressRowPos).manhattanLength() > SlopPx) {
            m_moved = true;
            m_holdTimer.stop();
        }
        // False lets the row still handle its own Move.
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        const QPointF pos = static_cast<QMouseEvent *>(event)->globalPosition();
        // Manhattan distance: 6 px right and 3 px down gives 9 > 8 and cancels; 4 and 4 gives 8
        // and still holds.
        if (!m_moved && (pos - m_pressPos).manhattanLength() > SlopPx && !m_held) {
            m_moved = true;
            m_holdTimer.stop();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // A release with no recorded left press, such as after a right click, passes through.
        if (!m_pressed || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        m_pressed = false;
        m_holdTimer.stop();
        if (!m_moved && !m_held)
            emit tapped();
        return true;
    }
    // Needs no press or timer, so a right click or the menu key alone fires longPressed.
    case QEvent::ContextMenu:
        emit longPressed();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
