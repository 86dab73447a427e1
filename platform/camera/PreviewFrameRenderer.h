#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QVideoFrame>

// Turns camera frames into the picture the preview paints, on the thread it lives on: converted to RGB,
// aspect-filled into the target size (scaled to cover it, centred, the overflow cut off), so the main
// thread only draws a ready image of its own size. Like the decode worker it keeps only the newest frame:
// one that arrives while another is converted replaces the one waiting.
class PreviewFrameRenderer : public QObject {
    Q_OBJECT
public:
    explicit PreviewFrameRenderer(QObject *parent = nullptr);

    void setTargetSize(const QSize &size); // thread-safe; in device pixels
    void submit(const QVideoFrame &frame); // thread-safe

    // The conversion itself: the frame aspect-filled into target; a null image when it cannot be read.
    static QImage render(const QVideoFrame &frame, const QSize &target);
    static QImage render(const QImage &picture, const QSize &target);

signals:
    // Emitted on the renderer's thread.
    void imageReady(const QImage &image);

private:
    void renderPending();

    QMutex m_mutex;
    QVideoFrame m_pending;
    QSize m_target;
    bool m_wakeScheduled = false;
};
