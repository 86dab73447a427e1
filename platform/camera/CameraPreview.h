#pragma once

#include <QPointer>
#include <QVideoFrame>
#include <QWidget>

class CameraSource;

// Paints the camera's newest frame aspect-filled into the widget (scaled to cover it, centred, the overflow
// cut off) and tells the source its size, so that the region of interest maps onto what the user sees.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget *parent = nullptr);

    void setSource(CameraSource *source);
    CameraSource *source() const { return m_source; }
    QVideoFrame currentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFrame(const QVideoFrame &frame);

    QPointer<CameraSource> m_source;
    QVideoFrame m_frame;
};
