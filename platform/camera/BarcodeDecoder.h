#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

// Finds a Code 128 in a part of an image. Pure and thread-safe: the camera's worker thread, tests and the
// benchmark call the same function.
class BarcodeDecoder {
public:
    // The text of the Code 128 found inside region (clipped to the image; an empty region means the whole
    // image), or nothing. Any image format is accepted; grayscale and 24/32-bit RGB (what
    // QVideoFrame::toImage() gives) are read in place, without a copy, upright and turned. When that finds
    // nothing, the region is read again as CropPreparation prepares it along the slant of its bars; there a
    // text counts once two rows give it, in one prepared image or in two.
    static std::optional<QString> decode(const QImage &frame, const QRect &region = {});
};
