#pragma once

#include <QImage>
#include <QString>

// What an image picker yields: a photo just taken (already in memory) or a file chosen in the library.
// A file is only looked at when picked (its header tells whether it is a picture); it is decoded by
// image(), which may run on any thread, so that a big photo is decoded off the UI thread.
class PickedMedia {
public:
    // The most pixels a picture decodes to: a bigger one is read scaled down to fit, where its format can be
    // read scaled (JPEG), or refused by the reader's allocation limit, which this bound meets at four bytes
    // a pixel.
    static constexpr qint64 MaxPixels = qint64(8192) * 4096;

    PickedMedia() = default;
    static PickedMedia fromImage(const QImage &image, const QString &mediaType);
    static PickedMedia fromFile(const QString &path);

    // "public.image" for a picture, "public.data" for a file that is none.
    QString mediaType() const { return m_mediaType; }
    QString filePath() const { return m_filePath; }

    // The picture, turned as its file says, of at most maxPixels; null when it cannot be read. A file whose
    // format can decode smaller (JPEG) is decoded straight at the bound, for a fraction of the work and
    // memory of decoding it whole.
    QImage image(qint64 maxPixels = MaxPixels) const;
    // Its size, turned as its file says (read from the file's head); empty when it cannot be read.
    QSize size() const;

    // The size a picture of size is decoded at: itself, or scaled down (aspect kept) to maxPixels.
    static QSize boundedSize(const QSize &size, qint64 maxPixels = MaxPixels);

private:
    QImage m_image;
    QString m_filePath;
    QString m_mediaType;
};
