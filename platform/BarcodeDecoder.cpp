/*
 * Reads one Code 128 barcode from a region of a frame with ZXing and returns its text, or nullopt
 * when nothing valid of that format is found.
 */
#include "platform/BarcodeDecoder.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

namespace {

const ZXing::DecodeHints &code128Hints() {
    static const ZXing::DecodeHints hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128);
    return hints;
}

} // namespace

std::optional<QString> BarcodeDecoder::decode(const QImage &frame, const QRect &region) {
    // An empty region means the whole frame. A region partly outside the frame is clipped, and one
    // wholly outside yields nullopt.
    QRect area = region.isEmpty() ? frame.rect() : region.intersected(frame.rect());
    if (area.isEmpty())
        return std::nullopt;
    QImage gray = frame;
    // A Grayscale8 frame is read in place at the area's offset. Any other format is cropped and
    // converted, so the view then starts at the copy's origin.
    if (gray.format() != QImage::Format_Grayscale8) {
        gray = frame.copy(area).convertToFormat(QImage::Format_Grayscale8);
        area = gray.rect();
    }
    const ZXing::ImageView view(gray.constScanLine(area.top()) + area.left(), area.width(), area.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, code128Hints());
    if (!result.isValid() || result.format() != ZXing::BarcodeFormat::Code128)
        return std::nullopt;
    return QString::fromStdString(result.text());
}
