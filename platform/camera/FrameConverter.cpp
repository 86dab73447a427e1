/*
 * Copies a region of a camera frame into an 8-bit grayscale image. grayscale clips the region,
 * maps frames held in CPU memory and passes them to convertMapped. That tries lumaLayout first,
 * copying plane 0's luma bytes through copyLuma, then rgbLayout, weighting 32-bit RGB into luma
 * through copyRgbLuma. A format in neither table, a frame with a GPU handle, or one that will not
 * map is converted by QVideoFrame::toImage and then cropped.
 */
#include "platform/camera/FrameConverter.h"

#include <optional>

namespace {

// Where the luma byte of each pixel sits in plane 0.
struct LumaLayout {
    int bytesPerPixel;
    int offset;
};

// Only plane 0 is read, so chroma planes are never touched; nullopt sends the frame on to the RGB
// table.
std::optional<LumaLayout> lumaLayout(QVideoFrameFormat::PixelFormat format) {
    switch (format) {
    case QVideoFrameFormat::Format_Y8:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
        return LumaLayout{1, 0};
    case QVideoFrameFormat::Format_YUYV:
        return LumaLayout{2, 0};
    case QVideoFrameFormat::Format_UYVY:
        return LumaLayout{2, 1};
    case QVideoFrameFormat::Format_Y16:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return LumaLayout{2, 1}; // little-endian 16-bit samples, most significant byte second
    default:
        return std::nullopt;
    }
}

QImage copyLuma(const QVideoFrame &frame, const QRect &area, LumaLayout layout) {
    QImage gray(area.size(), QImage::Format_Grayscale8);
    const uchar *plane = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    for (int row = 0; row < area.height(); ++row) {
        // Offsets are formed in qsizetype so that row times stride is not computed in int.
        const uchar *source = plane + qsizetype(area.top() + row) * stride +
                              qsizetype(area.left()) * layout.bytesPerPixel + layout.offset;
        uchar *target = gray.scanLine(row);
        // With one byte per pixel a row is contiguous and copied whole; packed layouts step by
        // bytesPerPixel from the luma byte.
        if (layout.bytesPerPixel == 1) {
            std::copy_n(source, area.width(), target);
            continue;
        }
        for (int column = 0; column < area.width(); ++column)
            target[column] = source[column * layout.bytesPerPixel];
    }
    return gray;
}

// Byte positions of red, green and blue in the 32-bit RGB layouts.
struct RgbLayout {
    int red;
    int green;
    int blue;
};

// Each index is the channel's byte within a 4-byte pixel; the fourth byte is never read.
std::optional<RgbLayout> rgbLayout(QVideoFrameFormat::PixelFormat format) {
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_XRGB8888:
        return RgbLayout{1, 2, 3};
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRX8888:
        return RgbLayout{2, 1, 0};
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
        return RgbLayout{3, 2, 1};
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        return RgbLayout{0, 1, 2};
    default:
        return std::nullopt;
    }
}

QImage copyRgbLuma(const QVideoFrame &frame, const QRect &area, RgbLayout layout) {
    QImage gray(area.size(), QImage::Format_Grayscale8);
    const uchar *plane = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    for (int row = 0; row < area.height(); ++row) {
        const uchar *pixel = plane + qsizetype(area.top() + row) * stride + qsizetype(area.left()) * 4;
        uchar *target = gray.scanLine(row);
        // The weights sum to 1024 and 0x200 is half of that, so the shift rounds to nearest: white
        // gives (1024*255+512)>>10 = 255, pure green gives (601*255+512)>>10 = 150.
        for (int column = 0; column < area.width(); ++column, pixel += 4)
            target[column] = uchar(
                (306 * pixel[layout.red] + 601 * pixel[layout.green] + 117 * pixel[layout.blue] + 0x200) >>
                10);
    }
    return gray;
}

QImage convertMapped(const QVideoFrame &frame, const QRect &area) {
    if (const auto layout = lumaLayout(frame.pixelFormat()))
        return copyLuma(frame, area, *layout);
    if (const auto layout = rgbLayout(frame.pixelFormat()))
        return copyRgbLuma(frame, area, *layout);
    return {};
}

} // namespace

QImage FrameConverter::grayscale(const QVideoFrame &frame, const QRect &region) {
    const QRect bounds(QPoint(0, 0), frame.size());
    // An empty region means the whole frame; a region wholly outside the frame gives a null image.
    const QRect area = region.isEmpty() ? bounds : region.intersected(bounds);
    if (!frame.isValid() || area.isEmpty())
        return {};

    // map is non-const, so a local handle is mapped; only frames without a GPU handle are tried,
    // and the mapping is released before the result is checked.
    QVideoFrame mapped = frame;
    if (mapped.handleType() == QVideoFrame::NoHandle && mapped.map(QVideoFrame::ReadOnly)) {
        QImage gray = convertMapped(mapped, area);
        mapped.unmap();
        // A null image here means neither table knows the format, so toImage is tried instead.
        if (!gray.isNull())
            return gray;
    }
    const QImage image = frame.toImage();
    if (image.isNull())
        return {};
    return image.copy(area).convertToFormat(QImage::Format_Grayscale8);
}
