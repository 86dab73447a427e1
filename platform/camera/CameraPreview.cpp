#include "platform/camera/CameraPreview.h"

#include "platform/camera/CameraSource.h"
#include "platform/camera/RegionOfInterest.h"

#include <QPainter>
#include <QVideoSink>

CameraPreview::CameraPreview(QWidget *parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreview::setSource(CameraSource *source) {
    if (m_source)
        disconnect(m_source->videoSink(), nullptr, this, nullptr);
    m_source = source;
    m_frame = QVideoFrame();
    if (source) {
        // Queued when the sink reports on the camera's thread: painting stays on the main thread.
        connect(source->videoSink(), &QVideoSink::videoFrameChanged, this, &CameraPreview::showFrame);
        source->setViewSize(size());
    }
    update();
}

void CameraPreview::showFrame(const QVideoFrame &frame) {
    m_frame = frame;
    update();
}

void CameraPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isValid())
        return;
    const QImage image = m_frame.toImage();
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(RegionOfInterest::aspectFillRect(image.size(), size()), image);
}

void CameraPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_source)
        m_source->setViewSize(size());
}
