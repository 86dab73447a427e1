#include "platform/input/DragScroll.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QVariant>

#include <memory>

namespace {
// A drag whose pointer rested this long before the release comes to rest with it: no fling.
constexpr qint64 RestBeforeReleaseMs = 120;
} // namespace

void DragScroll::install(QAbstractScrollArea *area, Press press) {
    QWidget *viewport = area->viewport();
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    if (press == Press::AtOnce)
        properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);

    // The content follows the pointer while dragging; the time it last moved tells whether the pointer
    // rested before the release.
    auto lastMove = std::make_shared<QElapsedTimer>();
    const auto moved = [scroller, lastMove] {
        if (scroller->state() == QScroller::Dragging)
            lastMove->start();
    };
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area, moved);
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area, moved);
    QObject::connect(scroller, &QScroller::stateChanged, area, [scroller, lastMove](QScroller::State state) {
        if (state == QScroller::Dragging)
            lastMove->start();
        else if (state == QScroller::Scrolling && lastMove->isValid() &&
                 lastMove->elapsed() > RestBeforeReleaseMs)
            scroller->stop();
    });
}
