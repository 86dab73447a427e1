#include "platform/camera/BarcodeDecoder.h"

#include "platform/camera/CropPreparation.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <optional>

namespace {

// A fixed threshold reads blurred and noisy bars where a row's histogram valley does not: the crop is mostly
// code, so its middle grey falls between bars and spaces, and the second look puts it there when it does not.
ZXing::DecodeHints code128Hints(bool firstLook) {
    return ZXing::DecodeHints()
        .setFormats(ZXing::BarcodeFormat::Code128)
        .setBinarizer(ZXing::Binarizer::FixedThreshold)
        .setTryRotate(firstLook)
        .setTryHarder(!firstLook);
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

std::optional<QString> read(const ZXing::ImageView &view, bool firstLook) {
    static const ZXing::DecodeHints first = code128Hints(true);
    static const ZXing::DecodeHints second = code128Hints(false);
    const ZXing::Result result = ZXing::ReadBarcode(view, firstLook ? first : second);
    if (!result.isValid() || result.format() != ZXing::BarcodeFormat::Code128)
        return std::nullopt;
    return QString::fromStdString(result.text());
}

std::optional<QString> readPrepared(const QImage &gray) {
    return read(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                 int(gray.bytesPerLine())),
                false);
}

// Second look at a region where the plain read found nothing, turned upright first: rows averaged against
// noise, a code of narrow modules widened, the contrast centred; then, for a reflection or a shadow across
// the code, the same with each row's local mean taken out, and drawn again from its edges.
std::optional<QString> readEnhanced(const QImage &frame, const QRect &area) {
    const QImage crop = frame.format() == QImage::Format_Grayscale8 && area == frame.rect()
                            ? frame
                            : frame.copy(area).convertToFormat(QImage::Format_Grayscale8);
    const QImage smoothed = CropPreparation::smoothed(CropPreparation::upright(crop));
    if (std::optional<QString> text = readPrepared(smoothed))
        return text;
    if (std::optional<QString> text = readPrepared(CropPreparation::flattened(smoothed)))
        return text;
    return readPrepared(CropPreparation::traced(smoothed));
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
    if (std::optional<QString> text = read(view, true))
        return text;
    return readEnhanced(image, area);
}
