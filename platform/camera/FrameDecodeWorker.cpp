/*
 * Decodes the newest submitted camera frame on the worker's thread and reports codes as they
 * appear and vanish. submit stores the frame under the mutex, counting any frame it displaces as
 * dropped, and queues one call to decodePending. That call drains the slot in a loop, converting
 * each frame's region through FrameConverter and handing the grayscale crop to the decode
 * function.
 */
#include "platform/camera/FrameDecodeWorker.h"

#include "platform/camera/BarcodeDecoder.h"
#include "platform/camera/FrameConverter.h"

#include <QMutexLocker>

#include <utility>

FrameDecodeWorker::FrameDecodeWorker(QObject *parent)
    : QObject(parent)
    , m_decode(&BarcodeDecoder::decode) {}

void FrameDecodeWorker::setDecodeFunction(DecodeFunction decode) {
    QMutexLocker lock(&m_mutex);
    // An empty function restores the default decoder rather than leaving nothing to call.
    m_decode = decode ? std::move(decode) : DecodeFunction(&BarcodeDecoder::decode);
}

void FrameDecodeWorker::setRegionOfInterest(const RegionOfInterest &region) {
    QMutexLocker lock(&m_mutex);
    m_region = region;
}

RegionOfInterest FrameDecodeWorker::regionOfInterest() const {
    QMutexLocker lock(&m_mutex);
    return m_region;
}

void FrameDecodeWorker::submit(const QVideoFrame &frame) {
    if (!frame.isValid())
        return;
    QMutexLocker lock(&m_mutex);
    if (m_pending.isValid())
        ++m_dropped;
    m_pending = frame;
    // While a wake is queued or decodePending is still looping, the stored frame is picked up
    // without another call.
    if (m_wakeScheduled)
        return;
    m_wakeScheduled = true;
    QMetaObject::invokeMethod(this, &FrameDecodeWorker::decodePending, Qt::QueuedConnection);
}

int FrameDecodeWorker::pendingFrames() const {
    QMutexLocker lock(&m_mutex);
    return m_pending.isValid() ? 1 : 0;
}

qint64 FrameDecodeWorker::droppedFrames() const {
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

qint64 FrameDecodeWorker::decodedFrames() const {
    QMutexLocker lock(&m_mutex);
    return m_decoded;
}

void FrameDecodeWorker::decodePending() {
    for (;;) {
        QVideoFrame frame;
        RegionOfInterest region;
        DecodeFunction decode;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending.isValid()) {
                m_wakeScheduled = false;
                return;
            }
            // Region and decoder are copied under the lock, so the slow work below runs without it
            // and sees a matching pair even if either is changed meanwhile.
            frame = std::exchange(m_pending, QVideoFrame());
            region = m_region;
            decode = m_decode;
        }
        const QImage gray = FrameConverter::grayscale(frame, region.frameRect(frame.size()));
        frame = QVideoFrame(); // hand the camera's buffer back before the slow part
        const std::optional<QString> text = gray.isNull() ? std::nullopt : decode(gray, gray.rect());
        // exchange clears the flag, so codeLost fires only for the first frame without a code
        // after a hit.
        if (text)
            emit codeDetected(*text);
        else if (m_codeInView.exchange(false))
            emit codeLost();
        if (text)
            m_codeInView = true;
        QMutexLocker lock(&m_mutex);
        ++m_decoded; // after the report, so a caller that sees the count also finds the report posted
    }
}
