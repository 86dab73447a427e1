#pragma once

#include <QImage>
#include <QRect>
#include <QVideoFrame>

// Turns a part of a camera frame into an 8-bit grayscale image for the decoder.
//
// Only the region is read. YUV frames (what cameras deliver) already hold the luma as bytes, copied as they
// are; 32-bit RGB frames are weighted into luma on the way. Anything else (GPU textures, rarer layouts)
// goes through QVideoFrame::toImage().
class FrameConverter {
public:
    // The region (clipped to the frame; empty means the whole frame) as Format_Grayscale8; a null image when
    // the frame cannot be read.
    static QImage grayscale(const QVideoFrame &frame, const QRect &region = {});
};
