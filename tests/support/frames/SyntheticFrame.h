#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVideoFrame>
#include <QVideoFrameFormat>

// Camera-like test frames holding Code 128 images made with zxing's writer, and the degradations a real
// camera adds. Images are 8-bit grayscale; toVideoFrame() packs them the way a camera delivers them.
class SyntheticFrame {
public:
    static constexpr QSize cameraSize{1280, 720};

    // A Code 128 of text with a 10-module quiet zone on either side, moduleWidth pixels per module.
    static QImage code128(const QString &text, int moduleWidth = 2, int height = 80);
    // A plain, softly lit scene with a little sensor noise and no code in it.
    static QImage scene(const QSize &size = cameraSize, quint32 seed = 1);
    // The scene with the code (and its quiet zone) scaled into codeRect.
    static QImage withCode(const QString &text, const QRect &codeRect, const QSize &size = cameraSize);

    // NV12, NV21, YUV420P, YV12, YUYV, UYVY or a 32-bit RGB layout (gray in every colour channel); a new
    // frame on every call. Other formats give an invalid frame.
    static QVideoFrame toVideoFrame(const QImage &image,
                                    QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_NV12);

    static QImage blurred(const QImage &image, double sigma); // Gaussian, sigma in pixels
    static QImage noisy(const QImage &image, double sigma, quint32 seed);
    static QImage rotated(const QImage &image, double degrees, const QPointF &centre);
    // Grey levels squeezed towards mid grey: contrast 1 keeps the image, 0.2 leaves a fifth of the range.
    static QImage lowContrast(const QImage &image, double contrast);
};
