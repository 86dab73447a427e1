/*
 * Converts camera frames to aspect-filled RGB32 images on the renderer's thread, keeping only the
 * newest frame. submit replaces the waiting frame under the mutex and queues one renderPending
 * call, which loops until the slot is empty, rendering each frame at the target size current when
 * it is taken.
 */
#include "platform/camera/PreviewFrameRenderer.h"

#include "platform/camera/RegionOfInterest.h"

#include <QMutexLocker>

#include <utility>

PreviewFrameRenderer::PreviewFrameRenderer(QObject *parent)
    : QObject(parent) {}

void PreviewFrameRenderer::setTargetSize(const QSize &size) {
    QMutexLocker lock(&m_mutex);
    m_target = size;
}

void PreviewFrameRenderer::submit(const QVideoFrame &frame) {
    if (!frame.isValid())
        return;
    QMutexLocker lock(&m_mutex);
    m_pending = frame;
    if (m_wakeScheduled)
        return;
    m_wakeScheduled = true;
    QMetaObject::invokeMethod(this, &PreviewFrameRenderer::renderPending, Qt::QueuedConnection);
}

QImage PreviewFrameRenderer::render(const QVideoFrame &frame, const QSize &target) {
    return render(frame.toImage(), target);
}

QImage PreviewFrameRenderer::render(const QImage &picture, const QSize &target) {
    if (picture.isNull())
        return {};
    // Without a target size the whole picture is passed on unscaled.
    if (target.isEmpty())
        return picture.convertToFormat(QImage::Format_RGB32);
    // The part of the picture that the target shows, then scaled once to the target's size.
    const QRectF fill = RegionOfInterest::aspectFillRect(QSizeF(picture.size()), QSizeF(target));
    // Example: a 1920x1080 picture into a 1080x1080 target fills at scale 1 from x = -420, so
    // shown is (420, 0, 1080, 1080), the centre square; toAlignedRect rounds outward and the clip
    // keeps it inside the picture.
    const double scale = fill.width() / picture.width();
    const QRect shown =
        QRectF(-fill.x() / scale, -fill.y() / scale, target.width() / scale, target.height() / scale)
            .toAlignedRect()
            .intersected(picture.rect());
    return picture.copy(shown)
        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

void PreviewFrameRenderer::renderPending() {
    for (;;) {
        QVideoFrame frame;
        QSize target;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending.isValid()) {
                m_wakeScheduled = false;
                return;
            }
            frame = std::exchange(m_pending, QVideoFrame());
            target = m_target;
        }
        const QImage image = render(frame, target);
        frame = QVideoFrame(); // the camera's buffer goes back before the image travels on
        // A frame that cannot be converted emits nothing.
        if (!image.isNull())
            emit imageReady(image);
    }
}
