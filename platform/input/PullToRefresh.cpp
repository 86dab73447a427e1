#include "platform/input/PullToRefresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {
// How long after the last wheel turn an unfinished wheel pull springs back.
constexpr int WheelGestureEndMs = 300;
// One wheel notch (120 eighths of a degree) pulls this many pixels.
constexpr int WheelNotchPull = 25;
} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea *area)
    : QWidget(area)
    , m_areaObject(area)
    , m_wheelEnd(new QTimer(this)) {
    setObjectName(QStringLiteral("refreshControl"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wheelEnd->setSingleShot(true);
    m_wheelEnd->setInterval(WheelGestureEndMs);
    connect(m_wheelEnd, &QTimer::timeout, this, [this] {
        m_wheelPull = 0;
        if (m_state != State::Refreshing)
            setPull(0);
    });
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    hide();
}

QString PullToRefresh::text() const {
    switch (m_state) {
    case State::Idle:
        return {};
    case State::Pulling:
        return QStringLiteral("下拉刷新");
    case State::ReadyToRelease:
        return QStringLiteral("松开刷新");
    case State::Refreshing:
        return QStringLiteral("加载中...");
    }
    return {};
}

void PullToRefresh::setTintColor(const QColor &color) {
    m_tint = color;
    update();
}

void PullToRefresh::setBackgroundColor(const QColor &color) {
    m_background = color;
    update();
}

void PullToRefresh::beginRefreshing() {
    m_dragging = false;
    m_state = State::Refreshing;
    m_pull = Threshold;
    place();
}

void PullToRefresh::triggerRefresh() {
    if (m_state == State::Refreshing)
        return;
    beginRefreshing();
    emit refresh();
}

void PullToRefresh::endRefreshing() {
    m_state = State::Idle;
    m_pull = 0;
    m_wheelPull = 0;
    place();
}

// While the list is being destroyed it is no scroll area any more (its base-class destructors run): then
// there is nothing to do. qobject_cast asks the object itself; a cast of the guarded pointer would assume the
// type.
QAbstractScrollArea *PullToRefresh::area() const {
    return qobject_cast<QAbstractScrollArea *>(m_areaObject.data());
}

bool PullToRefresh::atTop() const {
    const QAbstractScrollArea *list = area();
    if (!list)
        return false;
    const QScrollBar *bar = list->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

void PullToRefresh::setPull(int distance) {
    if (m_state == State::Refreshing)
        return;
    m_pull = std::max(0, distance);
    if (m_pull == 0)
        m_state = State::Idle;
    else
        m_state = m_pull >= Threshold ? State::ReadyToRelease : State::Pulling;
    place();
}

void PullToRefresh::place() {
    QAbstractScrollArea *list = area();
    if (!list)
        return;
    if (m_state == State::Idle) {
        hide();
        return;
    }
    const QRect viewport = list->viewport()->geometry();
    setGeometry(viewport.x(), viewport.y(), viewport.width(), std::min(m_pull, Threshold));
    show();
    raise();
    update();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event) {
    QAbstractScrollArea *list = area();
    if (!list)
        return false;
    if (watched == list) {
        if (event->type() == QEvent::Resize)
            place();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_state != State::Refreshing) {
            m_dragging = true;
            m_dragStart = mouse->globalPosition();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPointF moved = mouse->globalPosition() - m_dragStart;
        // Down more than across: a sideways drag is the pager's.
        if (moved.y() > 0 && moved.y() > std::abs(moved.x()) && atTop()) {
            // The list's drag scroller has seen the press and the first small moves, and would take the
            // next ones for a drag of its own (before any filter sees them): the pull is not its.
            if (QScroller::hasScroller(watched))
                QScroller::scroller(watched)->stop();
            setPull(int(moved.y()));
            return true; // the view must not drag-select or scroll while the content is pulled
        }
        if (m_pull > 0)
            setPull(0);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            return false;
        m_dragging = false;
        const bool pulled = m_pull > 0;
        if (m_state == State::ReadyToRelease)
            triggerRefresh();
        else
            setPull(0);
        return pulled; // a pull is no click
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int up = wheel->angleDelta().y();
        if (m_state == State::Refreshing || up <= 0 || !atTop())
            return false;
        m_wheelPull += up * WheelNotchPull / 120;
        m_wheelEnd->start();
        if (m_wheelPull >= Threshold) {
            m_wheelPull = 0;
            triggerRefresh();
        } else {
            setPull(m_wheelPull);
        }
        return true;
    }
    default:
        return false;
    }
}

void PullToRefresh::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_background);
    painter.setPen(m_tint);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
