/*
 * Overlays a vertical scroll bar on a scroll area's right edge. install() makes the widget a child
 * of the area, and filters on the area and its viewport re-place it whenever either moves or
 * resizes. Each change of the vertical scroll bar's value flashes it: it shows and the hide timer
 * starts. The timer hides it only if the pointer is off it and no drag runs. Presses, moves and
 * releases on the widget become scroll bar values or page steps.
 */
#include "platform/input/ScrollIndicator.h"

#include "core/Clock.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
constexpr int MinimumHandle = 36;
constexpr int ThinBar = 3;
constexpr int WideBar = 7;
constexpr int EdgeGap = 2;
} // namespace

ScrollIndicator *ScrollIndicator::install(QAbstractScrollArea *area, Shown shown) {
    return new ScrollIndicator(area, shown);
}

ScrollIndicator::ScrollIndicator(QAbstractScrollArea *area, Shown shown)
    : QWidget(area)
    , m_area(area)
    , m_shown(shown) {
    setObjectName(QStringLiteral("scrollIndicator"));
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (!m_pointed && !m_dragging)
            setShowing(false);
    });
    // A new value shows the bar; a new range only changes the handle's size and position, so it
    // just repaints.
    connect(bar(), &QScrollBar::valueChanged, this, &ScrollIndicator::flash);
    connect(bar(), &QScrollBar::rangeChanged, this, [this] { update(); });
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    place();
    // A hidden widget gets no enter events, so in the pointed mode it stays visible and paints
    // nothing while not showing; in the other mode setShowing() shows and hides it.
    setVisible(shown == Shown::WhileScrollingOrPointed);
    raise();
}

QScrollBar *ScrollIndicator::bar() const {
    return m_area->verticalScrollBar();
}

bool ScrollIndicator::scrolls() const {
    return m_area && bar()->maximum() > bar()->minimum();
}

QRect ScrollIndicator::handleRect() const {
    if (!scrolls())
        return {};
    const QScrollBar *scrollBar = bar();
    const int track = height();
    const qint64 range = qint64(scrollBar->maximum()) - scrollBar->minimum();
    const qint64 page = std::max(1, scrollBar->pageStep());
    // Example: track 300, range 900 and page 100 give 300*100/1000 = 30, raised to 36; at value
    // 450 the top is (300-36)*450/900 = 132. The 64-bit products keep large ranges from
    // overflowing, and scrolls() has already made the range nonzero.
    const int length = std::clamp(int(qint64(track) * page / (range + page)), MinimumHandle, track);
    const int top = int(qint64(track - length) * (scrollBar->value() - scrollBar->minimum()) / range);
    return QRect(0, top, width(), length);
}

bool ScrollIndicator::eventFilter(QObject *watched, QEvent *event) {
    // The area is this widget's parent: comparing with it needs no cast, which matters while the area is
    // being destroyed and is only a QWidget any more.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
        (event->type() == QEvent::LayoutRequest && watched == parent()))
        place();
    return QWidget::eventFilter(watched, event);
}

void ScrollIndicator::place() {
    if (!m_area)
        return;
    const QRect viewport = m_area->viewport()->geometry();
    // right()+1 is the viewport's right edge, so a viewport at x 0 that is 400 wide puts the
    // indicator at x 388.
    setGeometry(viewport.right() + 1 - Width, viewport.top(), Width, viewport.height());
    raise();
}

// The content moved: the indicator shows where it is now, and goes a moment after it stops.
void ScrollIndicator::flash() {
    if (!scrolls())
        return;
    setShowing(true);
    hideLater();
}

void ScrollIndicator::hideLater() {
    // Restarting the single-shot timer pushes the hide back, so steady scrolling keeps the bar up.
    m_hideTimer.start(Clock::scaled(HideAfterMs));
}

void ScrollIndicator::setShowing(bool showing) {
    // Content that fits the view never shows the bar.
    showing = showing && scrolls();
    if (m_shown == Shown::WhileScrolling)
        setVisible(showing);
    if (showing == m_showing)
        return;
    m_showing = showing;
    if (showing)
        raise();
    update();
}

void ScrollIndicator::paintEvent(QPaintEvent *) {
    if (!m_showing)
        return;
    const QRect handle = handleRect();
    if (handle.isEmpty())
        return;
    const int barWidth = m_pointed || m_dragging ? WideBar : ThinBar;
    const QRectF shape(width() - EdgeGap - barWidth, handle.top() + EdgeGap, barWidth,
                       handle.height() - 2 * EdgeGap);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, m_dragging ? 150 : 110));
    painter.drawRoundedRect(shape, barWidth / 2.0, barWidth / 2.0);
}

void ScrollIndicator::mousePressEvent(QMouseEvent *event) {
    // Ignored presses go on to the area underneath.
    if (event->button() != Qt::LeftButton || !scrolls()) {
        event->ignore();
        return;
    }
    setShowing(true);
    m_hideTimer.stop();
    const QRect handle = handleRect();
    const int y = event->position().toPoint().y();
    // x 0 always lies within the handle's full width, so only y decides.
    if (handle.contains(0, y)) {
        m_dragging = true;
        m_dragStartY = y;
        m_dragStartValue = bar()->value();
    } else {
        bar()->triggerAction(y < handle.top() ? QScrollBar::SliderPageStepSub
                                              : QScrollBar::SliderPageStepAdd);
    }
    update();
    event->accept();
}

void ScrollIndicator::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging)
        return;
    // The handle follows the pointer: its free track stands for the whole range.
    const int free = height() - handleRect().height();
    if (free <= 0)
        return;
    const qint64 range = qint64(bar()->maximum()) - bar()->minimum();
    const int moved = event->position().toPoint().y() - m_dragStartY;
    // Example: with a free track of 264 and a range of 900, a 10 pixel move adds 10*900/264 = 34
    // to the value at the press.
    bar()->setValue(int(m_dragStartValue + qint64(moved) * range / free));
    event->accept();
}

void ScrollIndicator::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    update();
    hideLater();
    event->accept();
}

void ScrollIndicator::enterEvent(QEnterEvent *) {
    m_pointed = true;
    if (m_shown == Shown::WhileScrollingOrPointed)
        setShowing(true);
    update();
}

void ScrollIndicator::leaveEvent(QEvent *) {
    m_pointed = false;
    update();
    hideLater();
}
