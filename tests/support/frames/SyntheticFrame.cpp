#include "tests/support/frames/SyntheticFrame.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

QImage grayscale(const QImage &image) {
    return image.format() == QImage::Format_Grayscale8 ? image
                                                       : image.convertToFormat(QImage::Format_Grayscale8);
}

uchar clampByte(double value) {
    return uchar(std::clamp(int(std::lround(value)), 0, 255));
}

void writeYuv420(const QImage &gray, QVideoFrame &frame) {
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(),
                    frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0));
    const int chromaRows = (gray.height() + 1) / 2;
    for (int plane = 1; plane < frame.planeCount(); ++plane)
        std::fill_n(frame.bits(plane), qsizetype(chromaRows) * frame.bytesPerLine(plane), uchar(128));
}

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
            std::fill_n(target + 4 * x, 4, source[x]);
            target[4 * x + alphaOffset] = 255;
        }
    }
}

} // namespace

QImage SyntheticFrame::code128(const QString &text, int moduleWidth, int height) {
    const ZXing::BitMatrix row = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                     .setMargin(20)
                                     .encode(text.toStdString(), 0, 1);
    QImage image(row.width() * moduleWidth, height, QImage::Format_Grayscale8);
    uchar *first = image.scanLine(0);
    for (int x = 0; x < image.width(); ++x)
        first[x] = row.get(x / moduleWidth, 0) ? 0 : 255;
    for (int y = 1; y < height; ++y)
        std::copy_n(first, image.width(), image.scanLine(y));
    return image;
}

QImage SyntheticFrame::scene(const QSize &size, quint32 seed) {
    QImage image(size, QImage::Format_Grayscale8);
    std::mt19937 random(seed);
    std::normal_distribution<double> grain(0.0, 2.0);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const double light = 110 + 50.0 * x / size.width() + 30.0 * y / size.height();
            line[x] = clampByte(light + grain(random));
        }
    }
    return image;
}

QImage SyntheticFrame::withCode(const QString &text, const QRect &codeRect, const QSize &size) {
    QImage image = scene(size);
    const QImage code =
        code128(text, 4, 8).scaled(codeRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    painter.drawImage(codeRect.topLeft(), code);
    return image;
}

QVideoFrame SyntheticFrame::toVideoFrame(const QImage &image, QVideoFrameFormat::PixelFormat format) {
    const QImage gray = grayscale(image);
    QVideoFrame frame(QVideoFrameFormat(gray.size(), format));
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
    default:
        frame.unmap();
        return {};
    }
    frame.unmap();
    return frame;
}

QImage SyntheticFrame::blurred(const QImage &image, double sigma) {
    QImage source = grayscale(image);
    if (sigma <= 0)
        return source;
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[size_t(k + radius)] = std::exp(-k * k / (2 * sigma * sigma));
    for (double &weight : kernel)
        weight /= total;

    const int w = source.width();
    const int h = source.height();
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
    QImage result(source.size(), QImage::Format_RGB32);
    QPainter painter(&result);
    painter.drawImage(0, 0, source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
