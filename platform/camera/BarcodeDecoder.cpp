#include "platform/camera/BarcodeDecoder.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>

namespace {

constexpr int smallRegionWidth = 480;
constexpr int maximumGain = 2;

ZXing::DecodeHints code128Hints(bool tryRotate) {
    return ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128).setTryRotate(tryRotate);
}

// The zxing-cpp layout of images it can read in place, without a conversion.
std::optional<ZXing::ImageFormat> inPlaceFormat(QImage::Format format) {
    switch (format) {
    case QImage::Format_Grayscale8:
        return ZXing::ImageFormat::Lum;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return ZXing::ImageFormat::RGBX;
    case QImage::Format_RGB888:
        return ZXing::ImageFormat::RGB;
    default:
        return std::nullopt;
    }
}

std::optional<QString> read(const ZXing::ImageView &view, bool tryRotate = true) {
    static const ZXing::DecodeHints withRotation = code128Hints(true);
    static const ZXing::DecodeHints withoutRotation = code128Hints(false);
    const ZXing::Result result = ZXing::ReadBarcode(view, tryRotate ? withRotation : withoutRotation);
    if (!result.isValid() || result.format() != ZXing::BarcodeFormat::Code128)
        return std::nullopt;
    return QString::fromStdString(result.text());
}

std::optional<QString> read(const QImage &gray, bool tryRotate) {
    return read(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                 int(gray.bytesPerLine())),
                tryRotate);
}

// Spreads the grey levels between the darkest and the brightest percent over the whole range.
void stretchContrast(QImage &gray) {
    std::array<int, 256> histogram{};
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ++histogram[line[x]];
    }
    const int clip = gray.width() * gray.height() / 100;
    int low = 0;
    for (int count = 0; low < 255 && (count += histogram[low]) <= clip;)
        ++low;
    int high = 255;
    for (int count = 0; high > 0 && (count += histogram[high]) <= clip;)
        --high;
    if (high - low < 4 || (low == 0 && high == 255))
        return;
    // A bounded gain: stretching a plain surface to the full range would turn its sensor noise into a field
    // of false edges that the reader then spends its time on.
    const int range = std::max(high - low, 255 / maximumGain);
    const int middle = (low + high) / 2;
    std::array<uchar, 256> levels;
    for (int level = 0; level < 256; ++level)
        levels[level] = uchar(std::clamp(128 + (level - middle) * 255 / range, 0, 255));
    for (int y = 0; y < gray.height(); ++y) {
        uchar *line = gray.scanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            line[x] = levels[line[x]];
    }
}

// Twice the size, bilinear: each new pixel the mean of its neighbours.
QImage doubled(const QImage &gray) {
    const int w = gray.width();
    const int h = gray.height();
    QImage result(2 * w, 2 * h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const uchar *in = gray.constScanLine(y);
        uchar *out = result.scanLine(2 * y);
        for (int x = 0; x < w; ++x) {
            out[2 * x] = in[x];
            out[2 * x + 1] = uchar((in[x] + in[std::min(x + 1, w - 1)] + 1) / 2);
        }
    }
    for (int y = 0; y < h; ++y) {
        const uchar *above = result.constScanLine(2 * y);
        const uchar *below = result.constScanLine(2 * std::min(y + 1, h - 1));
        uchar *out = result.scanLine(2 * y + 1);
        for (int x = 0; x < 2 * w; ++x)
            out[x] = uchar((above[x] + below[x] + 1) / 2);
    }
    return result;
}

// Second look at a region where the plain read found nothing: a faint code gets its contrast back, and a
// small region (a code a long way off, or a wide frame cropped hard by the preview's aspect fill) is doubled
// in size so that bars under two pixels wide are measured with sub-pixel edges.
std::optional<QString> readEnhanced(const QImage &frame, const QRect &area) {
    QImage gray = frame.copy(area).convertToFormat(QImage::Format_Grayscale8);
    stretchContrast(gray);
    if (gray.width() < smallRegionWidth)
        gray = doubled(gray);
    return read(gray, false); // the plain read has already tried the region turned
}

} // namespace

std::optional<QString> BarcodeDecoder::decode(const QImage &frame, const QRect &region) {
    QRect area = region.isEmpty() ? frame.rect() : region.intersected(frame.rect());
    if (area.isEmpty())
        return std::nullopt;
    QImage image = frame;
    std::optional<ZXing::ImageFormat> format = inPlaceFormat(image.format());
    if (!format) {
        image = frame.copy(area).convertToFormat(QImage::Format_Grayscale8);
        area = image.rect();
        format = ZXing::ImageFormat::Lum;
    }
    const ZXing::ImageView view(image.constScanLine(area.top()) + area.left() * ZXing::PixStride(*format),
                                area.width(), area.height(), *format, int(image.bytesPerLine()));
    if (std::optional<QString> text = read(view))
        return text;
    return readEnhanced(image, area);
}
