#include "platform/camera/BarcodeDecoder.h"

#include "platform/camera/CropPreparation.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

std::optional<QString> textOf(const ZXing::Result &result) {
    if (!result.isValid() || result.format() != ZXing::BarcodeFormat::Code128)
        return std::nullopt;
    return QString::fromStdString(result.text());
}

std::optional<QString> readFirstLook(const ZXing::ImageView &view) {
    static const ZXing::DecodeHints hints = code128Hints(true);
    return textOf(ZXing::ReadBarcode(view, hints));
}

ZXing::ImageView rowsOf(const QImage &gray, int top, int rows) {
    return ZXing::ImageView(gray.constScanLine(top), gray.width(), rows, ZXing::ImageFormat::Lum,
                            int(gray.bytesPerLine()));
}

// Reads the prepared images of one crop. A text counts once two rows give it, as on the first look; but where
// a reflection or a shadow leaves a code only a few readable rows, the second may come from a later look,
// which draws the same rows anew (another threshold, another averaging). Each look stops at its first row
// read and then looks for a second above and below it, so a code read costs a few rows rather than all of
// them.
class PreparedReader {
public:
    CropPreparation::Reading operator()(const QImage &gray) {
        static const ZXing::DecodeHints hints =
            code128Hints(false).setMinLineCount(1).setMaxNumberOfSymbols(1);
        const ZXing::Result first = ZXing::ReadBarcode(rowsOf(gray, 0, gray.height()), hints);
        const std::optional<QString> text = textOf(first);
        if (!text)
            return {};
        std::vector<QString> rowsRead{*text};
        const int row = std::clamp(first.position().topLeft().y, 0, gray.height() - 1);
        for (const auto &[top, rows] : {std::pair(0, row), std::pair(row + 1, gray.height() - row - 1)}) {
            if (rows <= 0)
                continue;
            const std::optional<QString> other = textOf(ZXing::ReadBarcode(rowsOf(gray, top, rows), hints));
            if (other == text)
                return {text};
            if (other)
                rowsRead.push_back(*other);
        }
        CropPreparation::Reading reading{std::nullopt, true};
        for (const QString &read : rowsRead)
            if (++m_rowsRead[read] >= 2 && !reading.text)
                reading.text = read;
        return reading;
    }

private:
    QHash<QString, int> m_rowsRead; // by the looks so far
};

// Second look at a region where the plain read found nothing, as CropPreparation prepares it.
std::optional<QString> readEnhanced(const QImage &frame, const QRect &area) {
    const QImage crop = frame.format() == QImage::Format_Grayscale8 && area == frame.rect()
                            ? frame
                            : frame.copy(area).convertToFormat(QImage::Format_Grayscale8);
    return CropPreparation::firstRead(crop, PreparedReader());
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
    if (std::optional<QString> text = readFirstLook(view))
        return text;
    return readEnhanced(image, area);
}
