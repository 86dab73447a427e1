#pragma once

#include <atomic>

#include "platform/camera/RegionOfInterest.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVideoFrame>

#include <functional>
#include <optional>

// Decodes camera frames on the thread it lives on, keeping only the newest frame.
//
// submit() may be called from any thread (the video sink's, or the camera backend's). A frame that arrives
// while the worker is busy replaces the one waiting, so at most one frame ever waits and a slow decode never
// builds up a backlog: the worker always moves on to the newest picture.
class FrameDecodeWorker : public QObject {
    Q_OBJECT
public:
    // Decodes an 8-bit grayscale crop of the region; BarcodeDecoder::decode unless a test replaces it.
    using DecodeFunction = std::function<std::optional<QString>(const QImage &, const QRect &)>;

    explicit FrameDecodeWorker(QObject *parent = nullptr);

    void setDecodeFunction(DecodeFunction decode);
    void setRegionOfInterest(const RegionOfInterest &region);
    RegionOfInterest regionOfInterest() const;

    void submit(const QVideoFrame &frame); // thread-safe

    int pendingFrames() const; // 0 or 1
    qint64 droppedFrames() const;
    qint64 decodedFrames() const;

signals:
    // Emitted on the worker's thread once for every decoded frame that holds a code.
    void codeDetected(const QString &text);
    // Emitted once for the first frame without a code after frames that held one.
    void codeLost();

private:
    void decodePending();

    mutable QMutex m_mutex;
    QVideoFrame m_pending;
    bool m_wakeScheduled = false;
    RegionOfInterest m_region;
    DecodeFunction m_decode;
    qint64 m_dropped = 0;
    qint64 m_decoded = 0;
    std::atomic_bool m_codeInView = false;
};
