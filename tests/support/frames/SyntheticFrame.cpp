/*
 * Builds synthetic 8-bit grayscale camera frames that carry a Code 128 barcode, together with the
 * optical, sensor and encoding damage a camera adds. A frame starts as a gradient scene with
 * grain, the code is drawn into it, and each effect then takes a grayscale image and returns one,
 * so effects can be chained in any order. The random effects draw from an mt19937 seeded by the
 * caller, so equal seeds and sizes give equal frames. toVideoFrame packs a finished image into a
 * video frame in one of several YUV or RGB layouts, with neutral chroma.
 */
#include "tests/support/frames/SyntheticFrame.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

QImage grayscale(const QImage &image) {
    // Callers that change pixels take copy() of this result before writing to it.
    return image.format() == QImage::Format_Grayscale8 ? image
                                                       : image.convertToFormat(QImage::Format_Grayscale8);
}

uchar clampByte(double value) {
    // Rounds to the nearest integer, then clamps: 255.6 gives 255 and -3.2 gives 0.
    return uchar(std::clamp(int(std::lround(value)), 0, 255));
}

// The luma plane takes the gray rows. The chroma planes get 128, the neutral value, so the frame
// shows pure gray. (height + 1) / 2 rows cover odd heights: 481 luma rows need 241 chroma rows.
void writeYuv420(const QImage &gray, QVideoFrame &frame) {
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(),
                    frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0));
    const int chromaRows = (gray.height() + 1) / 2;
    for (int plane = 1; plane < frame.planeCount(); ++plane)
        std::fill_n(frame.bits(plane), qsizetype(chromaRows) * frame.bytesPerLine(plane), uchar(128));
}

// YUYV puts luma at the even bytes (lumaOffset 0) and UYVY at the odd bytes (1). The other byte of
// each pair is chroma, set to a neutral 128.
void writePacked(const QImage &gray, QVideoFrame &frame, int lumaOffset) {
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *source = gray.constScanLine(y);
        uchar *target = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < gray.width(); ++x) {
            target[2 * x + lumaOffset] = source[x];
            target[2 * x + 1 - lumaOffset] = 128;
        }
    }
}

// Gray in any 32-bit RGB layout: every colour byte holds the level, the alpha (or padding) byte is opaque.
void writeRgb(const QImage &gray, QVideoFrame &frame, int alphaOffset) {
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *source = gray.constScanLine(y);
        uchar *target = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < gray.width(); ++x) {
            // All four bytes take the level first. Then the byte at alphaOffset becomes 255:
            // offset 0 for layouts that lead with alpha or padding, 3 for those that end with it.
            std::fill_n(target + 4 * x, 4, source[x]);
            target[4 * x + alphaOffset] = 255;
        }
    }
}

// The level at a point between pixel centres, bilinear; points off the image take the nearest edge pixel.
double levelAt(const QImage &gray, double x, double y) {
    x = std::clamp(x, 0.0, gray.width() - 1.0);
    y = std::clamp(y, 0.0, gray.height() - 1.0);
    // left is kept at or below width - 2, so right = left + 1 stays inside the image. At x = width
    // - 1 this gives left = width - 2 and fx = 1, which reads the last pixel alone. A
    // one-pixel-wide image uses that pixel for both sides.
    const int left = std::min(int(x), std::max(0, gray.width() - 2));
    const int top = std::min(int(y), std::max(0, gray.height() - 2));
    const int right = std::min(left + 1, gray.width() - 1);
    const int bottom = std::min(top + 1, gray.height() - 1);
    const double fx = x - left;
    const double fy = y - top;
    const uchar *upper = gray.constScanLine(top);
    const uchar *lower = gray.constScanLine(bottom);
    return (1 - fy) * ((1 - fx) * upper[left] + fx * upper[right]) +
           fy * ((1 - fx) * lower[left] + fx * lower[right]);
}

// Every pixel the weighted sum of the source at the given offsets.
QImage filtered(const QImage &source, const std::vector<QPointF> &offsets,
                const std::vector<double> &weights) {
    const QImage gray = grayscale(source);
    QImage result(gray.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        uchar *out = result.scanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            double sum = 0;
            // Offsets that fall between pixels are sampled bilinearly, and those off the image
            // take the edge pixel. Weights that sum to 1 therefore keep the level of a flat area.
            for (size_t i = 0; i < offsets.size(); ++i)
                sum += weights[i] * levelAt(gray, x + offsets[i].x(), y + offsets[i].y());
            out[x] = clampByte(sum);
        }
    }
    return result;
}

} // namespace

QImage SyntheticFrame::code128(const QString &text, int moduleWidth, int height) {
    // setMargin adds a quiet zone on each side, so it is part of the returned image. Each column
    // of the single encoded row is read as one module below.
    const ZXing::BitMatrix row = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                     .setMargin(20)
                                     .encode(text.toStdString(), 0, 1);
    QImage image(row.width() * moduleWidth, height, QImage::Format_Grayscale8);
    uchar *first = image.scanLine(0);
    for (int x = 0; x < image.width(); ++x)
        first[x] = row.get(x / moduleWidth, 0) ? 0 : 255;
    // The other rows copy the first, so height only lengthens the bars.
    for (int y = 1; y < height; ++y)
        std::copy_n(first, image.width(), image.scanLine(y));
    return image;
}

QImage SyntheticFrame::scene(const QSize &size, quint32 seed) {
    // Most frames are made on the default scene: it is made once.
    static const QImage standard = makeScene(cameraSize, 1);
    // Only the default size and seed 1 take the cached scene; any other pair builds a new one on
    // each call.
    return size == cameraSize && seed == 1 ? standard : makeScene(size, seed);
}

QImage SyntheticFrame::makeScene(const QSize &size, quint32 seed) {
    QImage image(size, QImage::Format_Grayscale8);
    std::mt19937 random(seed);
    std::normal_distribution<double> grain(0.0, 2.0);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // The light rises from 110 at the top left, by up to 50 across and 30 down, so it
            // nears 190 at the bottom right. Grain of sigma 2 is added on top.
            const double light = 110 + 50.0 * x / size.width() + 30.0 * y / size.height();
            line[x] = clampByte(light + grain(random));
        }
    }
    return image;
}

QImage SyntheticFrame::withCode(const QString &text, const QRect &codeRect, const QSize &size) {
    QImage image = scene(size);
    // The code is rendered at four pixels per module, then scaled smoothly to the rect without
    // keeping its aspect. The module width in the frame is therefore the rect's width divided by
    // the module count.
    const QImage code =
        code128(text, 4, 8).scaled(codeRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    painter.drawImage(codeRect.topLeft(), code);
    return image;
}

QImage SyntheticFrame::withBars(const QRect &barsRect, quint32 seed, const QSize &size) {
    QImage frame = scene(size);
    QPainter painter(&frame);
    painter.fillRect(barsRect, Qt::white);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> width(1, 8);
    // Bars 1 to 8 pixels wide, with gaps of 1 to 8, go on a white field. They start 20 pixels in,
    // and a new bar starts only while x is more than 20 pixels from the right edge. The pattern is
    // not a valid code.
    for (int x = barsRect.left() + 20; x < barsRect.right() - 20;) {
        const int bar = width(random);
        painter.fillRect(x, barsRect.top(), bar, barsRect.height(), Qt::black);
        x += bar + width(random);
    }
    return frame;
}

QVideoFrame SyntheticFrame::toVideoFrame(const QImage &image, QVideoFrameFormat::PixelFormat format) {
    const QImage gray = grayscale(image);
    QVideoFrame frame(QVideoFrameFormat(gray.size(), format));
    // An empty frame is returned if mapping fails.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    switch (format) {
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
        writeYuv420(gray, frame);
        break;
    case QVideoFrameFormat::Format_YUYV:
        writePacked(gray, frame, 0);
        break;
    case QVideoFrameFormat::Format_UYVY:
        writePacked(gray, frame, 1);
        break;
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_XRGB8888:
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
        writeRgb(gray, frame, 0);
        break;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        writeRgb(gray, frame, 3);
        break;
    // Any format not listed above is unmapped and gives an empty frame.
    default:
        frame.unmap();
        return {};
    }
    frame.unmap();
    return frame;
}

QImage SyntheticFrame::blurred(const QImage &image, double sigma) {
    QImage source = grayscale(image);
    // A sigma of zero or less returns the grayscale image without blurring.
    if (sigma <= 0)
        return source;
    // The kernel reaches three sigma: sigma 0.7 gives radius 3 and seven weights. The weights are
    // normalised to sum to 1 so flat areas keep their level.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[size_t(k + radius)] = std::exp(-k * k / (2 * sigma * sigma));
    for (double &weight : kernel)
        weight /= total;

    const int w = source.width();
    const int h = source.height();
    // The blur is separable: a horizontal pass into doubles, then a vertical pass over those, so
    // rounding happens only once. At the edges the border pixel repeats.
    std::vector<double> horizontal(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar *in = source.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += kernel[size_t(k + radius)] * in[std::clamp(x + k, 0, w - 1)];
            horizontal[size_t(y) * w + x] = sum;
        }
    }
    QImage result(source.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar *out = result.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += kernel[size_t(k + radius)] * horizontal[size_t(std::clamp(y + k, 0, h - 1)) * w + x];
            out[x] = clampByte(sum);
        }
    }
    return result;
}

QImage SyntheticFrame::noisy(const QImage &image, double sigma, quint32 seed) {
    // Each pixel takes one Gaussian draw in row order, so the same seed and size give the same
    // noise.
    QImage result = grayscale(image).copy();
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x)
            line[x] = clampByte(line[x] + noise(random));
    }
    return result;
}

QImage SyntheticFrame::rotated(const QImage &image, double degrees, const QPointF &centre) {
    const QImage source = grayscale(image);
    // The unrotated source is drawn first, so the corners that the rotation uncovers keep the
    // original pixels instead of staying uninitialised.
    QImage result(source.size(), QImage::Format_RGB32);
    QPainter painter(&result);
    painter.drawImage(0, 0, source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating to centre, rotating and translating back turns the image about centre rather
    // than about the origin.
    painter.translate(centre);
    painter.rotate(degrees);
    painter.translate(-centre);
    painter.drawImage(0, 0, source);
    painter.end();
    return result.convertToFormat(QImage::Format_Grayscale8);
}

QImage SyntheticFrame::lowContrast(const QImage &image, double contrast) {
    QImage result = grayscale(image).copy();
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x)
            line[x] = clampByte(128 + (line[x] - 128) * contrast);
    }
    return result;
}

QImage SyntheticFrame::motionBlurred(const QImage &image, double length, double degrees) {
    // There are at least two samples, about two per pixel of length, spread evenly along a line
    // centred on the pixel. Length 3 gives 7 samples from -1.5 to 1.5, each weighted 1/7.
    const int samples = std::max(2, int(std::ceil(2 * length)) + 1);
    const double radians = qDegreesToRadians(degrees);
    std::vector<QPointF> offsets;
    for (int i = 0; i < samples; ++i) {
        const double along = length * (double(i) / (samples - 1) - 0.5);
        offsets.emplace_back(along * std::cos(radians), along * std::sin(radians));
    }
    return filtered(image, offsets, std::vector<double>(offsets.size(), 1.0 / samples));
}

QImage SyntheticFrame::defocused(const QImage &image, double radius) {
    // The disc's area on each pixel, measured on a 4 x 4 grid inside it, so that a fractional radius counts.
    std::vector<QPointF> offsets;
    std::vector<double> weights;
    double total = 0;
    const int reach = int(std::ceil(radius));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // The sub-sample centres sit at -0.375, -0.125, 0.125 and 0.375 around each
                    // offset. At radius 0.5 or 0.6, no neighbour's sub-sample falls inside (the
                    // nearest is 0.625 away), so the filter leaves the image unchanged.
                    const double px = dx - 0.375 + 0.25 * sx;
                    const double py = dy - 0.375 + 0.25 * sy;
                    inside += px * px + py * py <= radius * radius ? 1 : 0;
                }
            // Offsets with no sub-sample inside the disc are dropped. The remaining weights are
            // normalised to sum to 1.
            if (inside == 0)
                continue;
            offsets.emplace_back(dx, dy);
            weights.push_back(inside);
            total += inside;
        }
    for (double &weight : weights)
        weight /= total;
    return filtered(image, offsets, weights);
}

QImage SyntheticFrame::turned(const QImage &image, double degrees, const QPointF &centre, double distance) {
    const QImage source = grayscale(image);
    const double radians = qDegreesToRadians(degrees);
    // A point x along the turned plane lies x sin(a) further away and x cos(a) to the side.
    const QTransform projection(std::cos(radians), 0, std::sin(radians) / distance, 0, 1, 0, 0, 0, 1);
    QImage result(source.size(), QImage::Format_RGB32);
    QPainter painter(&result);
    // As in rotated, the source is drawn flat first, so areas the projection leaves uncovered keep
    // their pixels.
    painter.drawImage(0, 0, source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The projection is applied about centre: shift centre to the origin, project, then shift
    // back. A larger distance gives a weaker perspective.
    painter.setTransform(QTransform::fromTranslate(-centre.x(), -centre.y()) * projection *
                         QTransform::fromTranslate(centre.x(), centre.y()));
    painter.drawImage(0, 0, source);
    painter.end();
    return result.convertToFormat(QImage::Format_Grayscale8);
}

QImage SyntheticFrame::glare(const QImage &image, double strength, const QPointF &centre, double degrees,
                             double width) {
    QImage result = grayscale(image).copy();
    const double radians = qDegreesToRadians(degrees);
    const double normalX = -std::sin(radians);
    const double normalY = std::cos(radians);
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            // across is the signed distance from the line through centre at the given angle.
            const double across = (x - centre.x()) * normalX + (y - centre.y()) * normalY;
            // A Gaussian band of the given width adds up to 255 times strength, with the result
            // clamped to white.
            line[x] = clampByte(line[x] + 255 * strength * std::exp(-across * across / (2 * width * width)));
        }
    }
    return result;
}

QImage SyntheticFrame::spot(const QImage &image, double strength, const QPointF &centre, double radius) {
    QImage result = grayscale(image).copy();
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const double distance2 = std::pow(x - centre.x(), 2) + std::pow(y - centre.y(), 2);
            // The added light falls off as a round Gaussian of the radius: one radius from the
            // centre it adds 255 times strength times 0.61.
            line[x] = clampByte(line[x] + 255 * strength * std::exp(-distance2 / (2 * radius * radius)));
        }
    }
    return result;
}

QImage SyntheticFrame::specular(const QImage &image, double peak, const QPointF &centre, double radius,
                                double bloom, double bloomScale) {
    constexpr double gamma = 2.2;
    // Light is added in linear terms, with gamma 2.2 undone through this table, and clipped at 1
    // before gamma is applied again. A peak over 1 therefore saturates to white near the centre.
    std::array<double, 256> linear;
    for (int level = 0; level < 256; ++level)
        linear[size_t(level)] = std::pow(level / 255.0, gamma);
    const double bloomRadius = radius * bloomScale;
    QImage result = grayscale(image).copy();
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const double distance2 = std::pow(x - centre.x(), 2) + std::pow(y - centre.y(), 2);
            // A narrow core of weight 1 - bloom is added to a bloom bloomScale times wider, whose
            // height is divided by bloomScale squared. With bloom 0.3 and scale 4, the bloom peaks
            // at 0.3/16 of peak.
            const double light = peak * ((1 - bloom) * std::exp(-distance2 / (2 * radius * radius)) +
                                         bloom / (bloomScale * bloomScale) *
                                             std::exp(-distance2 / (2 * bloomRadius * bloomRadius)));
            const double level = std::min(1.0, linear[line[x]] + light);
            line[x] = clampByte(255 * std::pow(level, 1 / gamma));
        }
    }
    return result;
}

QImage SyntheticFrame::shadowed(const QImage &image, double shade, const QPointF &point, double degrees,
                                double penumbra) {
    QImage result = grayscale(image).copy();
    const double radians = qDegreesToRadians(degrees);
    const double normalX = -std::sin(radians);
    const double normalY = std::cos(radians);
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const double across = (x - point.x()) * normalX + (y - point.y()) * normalY;
            // lit rises from 0 to 1 across a band penumbra wide, centred on the edge line. The max
            // keeps a zero penumbra from dividing by zero.
            const double lit = std::clamp(0.5 + across / std::max(penumbra, 1e-6), 0.0, 1.0);
            // A fully shaded pixel keeps shade times its level: shade 0.3 turns 200 into 60.
            line[x] = clampByte(line[x] * (shade + (1 - shade) * lit));
        }
    }
    return result;
}

QImage SyntheticFrame::lowLight(const QImage &image, double photons, quint32 seed) {
    constexpr double readNoise = 1.5; // electrons
    QImage result = grayscale(image).copy();
    std::mt19937 random(seed);
    std::normal_distribution<double> read(0.0, readNoise);
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            // The expected photon count scales with the level, so at 20 photons a level of 255 has
            // a mean of 20. The floor keeps the mean positive for black pixels, as the Poisson
            // distribution needs.
            std::poisson_distribution<int> shot(std::max(1e-6, photons * line[x] / 255.0));
            // The Poisson count plus read noise is scaled back by 255 / photons, so fewer photons
            // give coarser, noisier levels.
            line[x] = clampByte((shot(random) + read(random)) * 255.0 / photons);
        }
    }
    return result;
}

QImage SyntheticFrame::jpegCompressed(const QImage &image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image goes through an in-memory JPEG encode and decode at the given quality, which
    // brings in its block artefacts.
    grayscale(image).save(&buffer, "JPG", quality);
    return grayscale(QImage::fromData(bytes, "JPG"));
}

QImage SyntheticFrame::wrappedOnCylinder(const QImage &image, double degrees) {
    const QImage source = grayscale(image);
    // The radius makes the code's width the arc of the given angle: width 400 at 90 degrees gives
    // a radius of about 255.
    const double radius = source.width() / qDegreesToRadians(degrees);
    const double middle = (source.width() - 1) / 2.0;
    QImage result(source.size(), QImage::Format_Grayscale8);
    result.fill(255);
    for (int x = 0; x < source.width(); ++x) {
        const double side = (x - middle) / radius;
        // Columns farther from the middle than the radius times the sine of half the arc stay
        // white.
        if (std::abs(side) > std::sin(qDegreesToRadians(degrees) / 2))
            continue;
        const double angle = std::asin(side);
        // Each column shows the source at arc length radius times asin(side) from the middle, so
        // the bars crowd together toward the sides.
        const double from = middle + radius * angle;
        // The light falls with the cosine of the angle and would reach 0.6 at a grazing 90
        // degrees.
        const double light = 0.6 + 0.4 * std::cos(angle); // lit from the camera's side
        for (int y = 0; y < source.height(); ++y)
            result.scanLine(y)[x] = clampByte(light * levelAt(source, from, y));
    }
    return result;
}
