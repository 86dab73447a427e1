/*
 * Shows camera frames without blocking the main thread: the source's video sink hands each frame
 * straight to a renderer living on this widget's own thread, and the renderer's finished image
 * comes back queued to showImage, which keeps it and schedules a repaint. The renderer is told the
 * widget's size in device pixels at construction, on every setSource and on every resize. Teardown
 * runs in a fixed order: the sink is disconnected, the thread is stopped, and only then is the
 * renderer deleted.
 */
#include "platform/camera/CameraPreview.h"

#include "platform/camera/CameraSource.h"
#include "platform/camera/PreviewFrameRenderer.h"
#include "platform/camera/RegionOfInterest.h"

#include <QPainter>
#include <QVideoSink>

CameraPreview::CameraPreview(QWidget *parent)
    : QWidget(parent)
    , m_renderer(new PreviewFrameRenderer) {
    // Every branch of paintEvent either fills the whole rectangle black or draws an image covering
    // it, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_renderThread.setObjectName(QStringLiteral("preview frames"));
    m_renderer->moveToThread(&m_renderThread);
    // Queued, so showImage and the repaint run on the main thread even though the renderer emits
    // on its own thread.
    connect(m_renderer, &PreviewFrameRenderer::imageReady, this, &CameraPreview::showImage,
            Qt::QueuedConnection);
    m_renderer->setTargetSize(targetSize());
    m_renderThread.start();
}

CameraPreview::~CameraPreview() {
    // Disconnecting first stops the sink from calling submit on a renderer that is about to be
    // deleted.
    if (m_source)
        disconnect(m_source->videoSink(), nullptr, m_renderer, nullptr);
    m_renderThread.quit();
    m_renderThread.wait();
    delete m_renderer;
}

void CameraPreview::setSource(CameraSource *source) {
    if (m_source)
        disconnect(m_source->videoSink(), nullptr, m_renderer, nullptr);
    m_source = source;
    // The previous source's picture is dropped, so the widget paints black until the new source's
    // first frame is ready.
    m_image = QImage();
    m_renderer->setTargetSize(targetSize()); // a widget not yet shown has had no resize event
    if (source) {
        // The sink may report on the camera's thread: submit() only swaps the waiting frame.
        connect(source->videoSink(), &QVideoSink::videoFrameChanged, m_renderer,
                &PreviewFrameRenderer::submit, Qt::DirectConnection);
        source->setViewSize(size());
    }
    update();
}

void CameraPreview::showImage(const QImage &image) {
    m_image = image;
    // With the ratio set, an image made at targetSize() draws exactly over the widget's logical
    // size.
    m_image.setDevicePixelRatio(devicePixelRatioF());
    update();
}

QSize CameraPreview::targetSize() const {
    // For example, a 400×300 widget at a ratio of 2 asks for 800×600 pixels.
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void CameraPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // A matching size means the renderer made this image for the current geometry, so it is drawn
    // pixel for pixel.
    if (m_image.size() == targetSize()) {
        painter.drawImage(0, 0, m_image);
        return;
    }
    // Resized since the image was made: until the next frame, the old one aspect-filled into the new size.
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(RegionOfInterest::aspectFillRect(m_image.deviceIndependentSize(), size()), m_image);
}

void CameraPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_renderer->setTargetSize(targetSize());
    if (m_source)
        m_source->setViewSize(size());
}
