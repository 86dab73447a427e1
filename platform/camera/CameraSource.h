#pragma once

#include "platform/camera/RegionOfInterest.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QThread>

class FrameDecodeWorker;
class QVideoSink;

// The scan screen's camera: the default video input in a capture session that feeds one video sink. Every
// frame that reaches the sink (from the camera, or pushed by a test through videoSink()->setVideoFrame()) is
// handed to a decoding worker thread that keeps only the newest frame; each frame holding a Code 128 inside
// the region of interest is reported by codeDetected() on this object's (the main) thread.
class CameraSource : public QObject {
    Q_OBJECT
public:
    explicit CameraSource(QObject *parent = nullptr);
    ~CameraSource() override;

    // False when the machine has no video input: the screen then tells the user it cannot use the camera.
    bool isAvailable() const;
    bool isActive() const;
    void start();
    void stop();

    bool isTorchSupported() const;
    bool isTorchOn() const { return m_torchOn; }
    // False (and nothing changes) where the camera has no torch.
    bool setTorchOn(bool on);

    // The preview view in which the region is measured and into which frames are aspect-filled.
    void setViewSize(const QSizeF &size);
    QSizeF viewSize() const { return m_viewSize; }
    // The region in the capture output's normalised terms: x and width along the view's height, y and
    // height along its width. An empty rectangle searches the whole frame.
    void setRegionOfInterest(const QRectF &normalised);
    QRectF regionOfInterest() const { return m_outputRect; }
    // The region in pixels of a frame of the given size.
    QRect frameRegion(const QSize &frameSize) const;

    QVideoSink *videoSink() const { return m_sink; }
    FrameDecodeWorker *worker() const { return m_worker; }

signals:
    void codeDetected(const QString &text);
    // The code that was in view has left it (the first frame without one).
    void codeLost();
    void activeChanged(bool active);
    void errorOccurred(const QString &message);

private:
    bool ensureCamera();
    void onCameraError(QCamera::Error error, const QString &message);
    void updateRegion();

    QMediaCaptureSession m_session;
    QVideoSink *m_sink = nullptr;
    QPointer<QCamera> m_camera;
    QThread m_decodeThread;
    FrameDecodeWorker *m_worker = nullptr;
    QSizeF m_viewSize;
    QRectF m_outputRect;
    bool m_wantActive = false;
    bool m_torchOn = false;
    bool m_restartPending = false;
};
