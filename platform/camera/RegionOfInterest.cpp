/*
 * Maps a region given in the capture output's normalised, turned coordinates to frame pixels:
 * first to view points with the axes swapped, then back through the inverse of the aspect fill
 * that places the frame in the view.
 */
#include "platform/camera/RegionOfInterest.h"

#include <algorithm>
#include <cmath>

RegionOfInterest::RegionOfInterest(const QRectF &outputRect, const QSizeF &viewSize)
    : m_outputRect(outputRect)
    , m_viewSize(viewSize) {}

bool RegionOfInterest::isWholeFrame() const {
    return m_outputRect.isEmpty() || m_viewSize.isEmpty();
}

QRect RegionOfInterest::frameRect(const QSize &frameSize) const {
    if (isWholeFrame())
        return QRect(QPoint(0, 0), frameSize);
    return frameRectFromViewRect(viewRectFromOutputRect(m_outputRect, m_viewSize), m_viewSize, frameSize);
}

QRectF RegionOfInterest::viewRectFromOutputRect(const QRectF &outputRect, const QSizeF &viewSize) {
    // Example: output (0.25, 0.1, 0.5, 0.8) in a 400x800 view becomes the view rectangle (40, 200,
    // 320, 400).
    return QRectF(outputRect.y() * viewSize.width(), outputRect.x() * viewSize.height(),
                  outputRect.height() * viewSize.width(), outputRect.width() * viewSize.height());
}

QRectF RegionOfInterest::aspectFillRect(const QSizeF &frameSize, const QSizeF &viewSize) {
    if (frameSize.isEmpty() || viewSize.isEmpty())
        return QRectF(QPointF(0, 0), viewSize);
    // The larger ratio makes the frame cover the view in both directions; the other axis overflows
    // and is centred, so its origin goes negative.
    const double scale =
        std::max(viewSize.width() / frameSize.width(), viewSize.height() / frameSize.height());
    const QSizeF filled = frameSize * scale;
    return QRectF(QPointF((viewSize.width() - filled.width()) / 2, (viewSize.height() - filled.height()) / 2),
                  filled);
}

QRect RegionOfInterest::frameRectFromViewRect(const QRectF &viewRect, const QSizeF &viewSize,
                                              const QSize &frameSize) {
    const QRect frameBounds(QPoint(0, 0), frameSize);
    if (frameSize.isEmpty() || viewSize.isEmpty())
        return frameBounds;
    const QRectF fill = aspectFillRect(QSizeF(frameSize), viewSize);
    const double scale = fill.width() / frameSize.width();
    const QRectF inFrame((viewRect.x() - fill.x()) / scale, (viewRect.y() - fill.y()) / scale,
                         viewRect.width() / scale, viewRect.height() / scale);
    // Outward rounding: a pixel that is partly inside the region is searched.
    const QPoint topLeft(int(std::floor(inFrame.left())), int(std::floor(inFrame.top())));
    // QRect's bottom-right corner is inclusive, hence the minus one: left 10.3 and right 20.2 give
    // pixels 10 to 20, while an exact right of 20 gives 19.
    const QPoint bottomRight(int(std::ceil(inFrame.right())) - 1, int(std::ceil(inFrame.bottom())) - 1);
    return QRect(topLeft, bottomRight).intersected(frameBounds);
}
