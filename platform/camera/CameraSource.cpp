/*
 * Runs the scan screen's camera: a capture session feeds one video sink, whose frames go directly
 * to a decoding worker on a thread of its own, and the worker's signals are re-emitted here on
 * this object's thread. The QCamera is created from the default video input only when start()
 * first needs it. Every change to the view size or the normalised region rebuilds the
 * RegionOfInterest and pushes it to the worker. Teardown disconnects the sink, stops the camera,
 * stops the thread and only then deletes the worker.
 */
#include "platform/camera/CameraSource.h"

#include "platform/camera/FrameDecodeWorker.h"

#include <QMediaDevices>
#include <QVideoSink>

CameraSource::CameraSource(QObject *parent)
    : QObject(parent)
    , m_sink(new QVideoSink(this))
    , m_worker(new FrameDecodeWorker) {
    m_session.setVideoSink(m_sink);
    m_decodeThread.setObjectName(QStringLiteral("frame decoding"));
    m_worker->moveToThread(&m_decodeThread);
    // The sink may report frames on the camera backend's thread; submit() only swaps the waiting frame.
    connect(m_sink, &QVideoSink::videoFrameChanged, m_worker, &FrameDecodeWorker::submit,
            Qt::DirectConnection);
    // Signal-to-signal connections, queued so that listeners receive codeDetected and codeLost on
    // this object's thread.
    connect(m_worker, &FrameDecodeWorker::codeDetected, this, &CameraSource::codeDetected,
            Qt::QueuedConnection);
    connect(m_worker, &FrameDecodeWorker::codeLost, this, &CameraSource::codeLost, Qt::QueuedConnection);
    m_decodeThread.start();
}

CameraSource::~CameraSource() {
    disconnect(m_sink, nullptr, m_worker, nullptr);
    if (m_camera)
        m_camera->stop();
    m_decodeThread.quit();
    m_decodeThread.wait();
    delete m_worker;
}

bool CameraSource::isAvailable() const {
    if (m_camera)
        return m_camera->isAvailable();
    // With no camera created yet, this reports whether any video input exists, without creating
    // one.
    return !QMediaDevices::videoInputs().isEmpty();
}

bool CameraSource::isActive() const {
    return m_camera && m_camera->isActive();
}

bool CameraSource::ensureCamera() {
    if (m_camera)
        return true;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // With no default input, start() leaves m_wantActive set but does nothing else.
    if (device.isNull())
        return false;
    m_camera = new QCamera(device, this);
    connect(m_camera, &QCamera::activeChanged, this, [this](bool active) {
        if (active)
            m_restartPending = false;
        emit activeChanged(active);
    });
    connect(m_camera, &QCamera::errorOccurred, this, &CameraSource::onCameraError);
    m_session.setCamera(m_camera);
    return true;
}

void CameraSource::start() {
    // Recorded before the camera exists, so the error handler knows a running session is wanted.
    m_wantActive = true;
    if (!ensureCamera())
        return;
    // Reapplies a torch switched on earlier, since setTorchOn can only have set m_torchOn while a
    // camera existed.
    if (m_torchOn && m_camera->isTorchModeSupported(QCamera::TorchOn))
        m_camera->setTorchMode(QCamera::TorchOn);
    m_camera->start();
}

void CameraSource::stop() {
    // Clearing this makes a restart already queued by onCameraError do nothing.
    m_wantActive = false;
    if (m_camera)
        m_camera->stop();
}

void CameraSource::onCameraError(QCamera::Error error, const QString &message) {
    if (error == QCamera::NoError)
        return;
    emit errorOccurred(message);
    // Start the session again after a runtime error, once until it runs again, so that a camera that fails
    // at every start does not spin.
    if (!m_wantActive || m_restartPending)
        return;
    m_restartPending = true;
    // Queued, so the restart runs after the error signal has returned; the lambda checks again
    // because stop() or destruction of the camera may come in between.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_wantActive || !m_camera)
                return;
            m_camera->stop();
            m_camera->start();
        },
        Qt::QueuedConnection);
}

bool CameraSource::isTorchSupported() const {
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

bool CameraSource::setTorchOn(bool on) {
    if (!isTorchSupported())
        return false;
    m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    // m_torchOn changes only once the torch mode has actually been set.
    m_torchOn = on;
    return true;
}

void CameraSource::setViewSize(const QSizeF &size) {
    m_viewSize = size;
    updateRegion();
}

void CameraSource::setRegionOfInterest(const QRectF &normalised) {
    m_outputRect = normalised;
    updateRegion();
}

QRect CameraSource::frameRegion(const QSize &frameSize) const {
    return RegionOfInterest(m_outputRect, m_viewSize).frameRect(frameSize);
}

void CameraSource::updateRegion() {
    m_worker->setRegionOfInterest(RegionOfInterest(m_outputRect, m_viewSize));
}
