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
    // The scene with upright black bars of random widths (1 to 8 pixels, drawn from seed) on white in
    // barsRect: edges everywhere, but no code.
    static QImage withBars(const QRect &barsRect, quint32 seed = 34, const QSize &size = cameraSize);

    // NV12, NV21, YUV420P, YV12, YUYV, UYVY or a 32-bit RGB layout (gray in every colour channel); a new
    // frame on every call. Other formats give an invalid frame.
    static QVideoFrame toVideoFrame(const QImage &image,
                                    QVideoFrameFormat::PixelFormat format = QVideoFrameFormat::Format_NV12);

    static QImage blurred(const QImage &image, double sigma); // Gaussian, sigma in pixels
    static QImage noisy(const QImage &image, double sigma, quint32 seed);
    static QImage rotated(const QImage &image, double degrees, const QPointF &centre);
    // Grey levels squeezed towards mid grey: contrast 1 keeps the image, 0.2 leaves a fifth of the range.
    static QImage lowContrast(const QImage &image, double contrast);

    // Motion during the exposure: every pixel the mean along a line of length pixels at degrees (0 runs along
    // x, across upright bars).
    static QImage motionBlurred(const QImage &image, double length, double degrees);
    // Out of focus: every pixel the mean over a disc of the radius in pixels.
    static QImage defocused(const QImage &image, double radius);
    // The picture's plane turned by degrees about the upright line through centre, seen by a pinhole camera
    // distance pixels in front of it: the side that turns away shrinks, the other grows.
    static QImage turned(const QImage &image, double degrees, const QPointF &centre, double distance);
    // A reflection of a lamp: a band through centre at degrees, strength times white added on its middle
    // line and falling off as a Gaussian of width pixels; levels clip at white.
    static QImage glare(const QImage &image, double strength, const QPointF &centre, double degrees,
                        double width);
    // A bright spot of a lamp on a glossy pack: strength times white added at centre, falling off as a round
    // Gaussian of radius pixels; levels clip at white.
    static QImage spot(const QImage &image, double strength, const QPointF &centre, double radius);
    // A lamp's highlight on a glossy pack as the sensor records it: in linear light (levels decoded with a
    // gamma of 2.2), peak times white added at centre, falling off as a round Gaussian of radius pixels, and
    // the lens's bloom spreading the share bloom of that light over a Gaussian bloomScale times as wide; the
    // sensor clips at white, so the middle of a strong highlight is white whatever lies under it.
    static QImage specular(const QImage &image, double peak, const QPointF &centre, double radius,
                           double bloom, double bloomScale);
    // A hard shadow: the side of the line through point at degrees that lies away from the light keeps shade
    // of its light (1 keeps the image), over a penumbra of the given width in pixels.
    static QImage shadowed(const QImage &image, double shade, const QPointF &point, double degrees,
                           double penumbra);
    // A dark scene: white collects photons on average, with shot noise and read noise, and the camera's
    // gain brings it back to full brightness.
    static QImage lowLight(const QImage &image, double photons, quint32 seed);
    // Through a JPEG encoder and decoder at quality 0 to 100.
    static QImage jpegCompressed(const QImage &image, int quality);
    // The image printed round a cylinder and seen from the front, its width covering degrees of arc: the
    // sides squeezed and shaded; what the narrower picture leaves free is white.
    static QImage wrappedOnCylinder(const QImage &image, double degrees);

private:
    static QImage makeScene(const QSize &size, quint32 seed);
};
