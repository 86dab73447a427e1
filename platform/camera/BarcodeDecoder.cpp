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

// Reads the prepared images of one crop. A text counts once two lines give it, as on the first look; but
// where a reflection or a shadow leaves a code only a few readable rows, the second line may come from a
// later look, which draws the same rows anew (another threshold, another averaging).
class PreparedReader {
public:
    CropPreparation::Reading operator()(const QImage &gray) {
        static const ZXing::DecodeHints hints = code128Hints(false).setMinLineCount(1);
        const ZXing::Results results =
            ZXing::ReadBarcodes(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                                 ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                                hints);
        std::vector<std::pair<QString, int>> lines; // each text with its lines, in the order they were found
        for (const ZXing::Result &result : results) {
            const std::optional<QString> text = textOf(result);
            if (!text)
                continue;
            const auto same = std::find_if(lines.begin(), lines.end(),
                                           [&](const auto &seen) { return seen.first == *text; });
            if (same == lines.end())
                lines.emplace_back(*text, result.lineCount());
            else
                same->second += result.lineCount();
        }
        CropPreparation::Reading reading;
        int mostLines = 0;
        for (const auto &[text, count] : lines) {
            const int seen = m_linesBefore.value(text) + count;
            m_linesBefore[text] = seen;
            reading.glimpsed = true;
            if (seen >= 2 && seen > mostLines) {
                reading.text = text;
                mostLines = seen;
            }
        }
        return reading;
    }

private:
    QHash<QString, int> m_linesBefore;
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
