#include "PickedMedia.h"

#include <QImageReader>

#include <cmath>

namespace {
const QString ImageType = QStringLiteral("public.image");
const QString DataType = QStringLiteral("public.data");
} // namespace

PickedMedia PickedMedia::fromImage(const QImage &image, const QString &mediaType) {
    PickedMedia media;
    media.m_image = image;
    media.m_mediaType = mediaType;
    return media;
}

PickedMedia PickedMedia::fromFile(const QString &path) {
    PickedMedia media;
    media.m_filePath = path;
    // Only the header is read here.
    media.m_mediaType = QImageReader(path).canRead() ? ImageType : DataType;
    return media;
}

QSize PickedMedia::boundedSize(const QSize &size, qint64 maxPixels) {
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= maxPixels)
        return size;
    const double factor = std::sqrt(double(maxPixels) / double(pixels));
    qint64 width = qMax<qint64>(1, qint64(size.width() * factor));
    qint64 height = qMax<qint64>(1, qint64(size.height() * factor));
    // A side that cannot shrink below one pixel leaves the other to take the whole bound.
    if (width * height > maxPixels) {
        if (width == 1)
            height = maxPixels;
        else
            width = maxPixels / height;
    }
    return QSize(int(width), int(height));
}

QSize PickedMedia::size() const {
    if (m_filePath.isEmpty())
        return m_image.size();
    QImageReader reader(m_filePath);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

QImage PickedMedia::image(qint64 maxPixels) const {
    if (m_filePath.isEmpty())
        return m_image;
    QImageReader reader(m_filePath);
    reader.setAutoTransform(true);
    // The header's size bounds what the decoder allocates; a picture that does not tell it is not read.
    const QSize size = reader.size();
    if (size.isEmpty())
        return {};
    const QSize bounded = boundedSize(size, maxPixels);
    if (bounded != size)
        reader.setScaledSize(bounded);
    return reader.read();
}
