#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The part of a camera frame that is searched for codes.
//
// The screen names the region in the capture output's normalised terms, whose axes are turned against the
// portrait view: x and width run along the view's height, y and height along its width. The preview shows
// each frame aspect-filled into the view (scaled to cover it, centred, overflow cut off), so a rectangle on
// the view maps back to frame pixels through the inverse of that fill.
class RegionOfInterest {
public:
    RegionOfInterest() = default; // no region: the whole frame
    RegionOfInterest(const QRectF &outputRect, const QSizeF &viewSize);

    bool isWholeFrame() const;
    QRectF outputRect() const { return m_outputRect; }
    QSizeF viewSize() const { return m_viewSize; }

    // The region in frame pixels, inside the frame; the whole frame when no region or view size is set.
    QRect frameRect(const QSize &frameSize) const;

    // The output's normalised rectangle as a rectangle in view points.
    static QRectF viewRectFromOutputRect(const QRectF &outputRect, const QSizeF &viewSize);
    // Where a frame lies in the view when aspect-filled into it (may extend past the view's edges).
    static QRectF aspectFillRect(const QSizeF &frameSize, const QSizeF &viewSize);
    // A view rectangle as frame pixels through the inverse of the aspect fill, clipped to the frame.
    static QRect frameRectFromViewRect(const QRectF &viewRect, const QSizeF &viewSize,
                                       const QSize &frameSize);

private:
    QRectF m_outputRect;
    QSizeF m_viewSize;
};
