#pragma once

#include <QImage>
#include <QPointer>
#include <QThread>
#include <QWidget>

class CameraSource;
class PreviewFrameRenderer;

// Paints the camera's newest frame aspect-filled into the widget (scaled to cover it, centred, the overflow
// cut off) and tells the source its size, so that the region of interest maps onto what the user sees.
// Frames are converted and scaled on a thread of the preview's own; the main thread only draws the ready
// image.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget *parent = nullptr);
    ~CameraPreview() override;

    void setSource(CameraSource *source);
    CameraSource *source() const { return m_source; }
    // The picture painted now: the newest frame, ready at the widget's size.
    QImage currentImage() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImage(const QImage &image);
    QSize targetSize() const;

    QPointer<CameraSource> m_source;
    QThread m_renderThread;
    PreviewFrameRenderer *m_renderer;
    QImage m_image;
};
