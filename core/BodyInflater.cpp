#include "BodyInflater.h"

#include <zlib.h>

namespace {
constexpr int InflatedPieceBytes = 64 * 1024;
constexpr int ZlibWindowBits = 15;
constexpr int GzipWindowBits = 16 + ZlibWindowBits;
constexpr int RawWindowBits = -ZlibWindowBits;

// A zlib wrapper starts with a method byte of 8 (deflate) and a check that makes the two bytes a multiple
// of 31.
bool hasZlibWrapper(const QByteArray &head) {
    const auto first = quint8(head.at(0));
    const auto second = quint8(head.at(1));
    return (first & 0x0f) == 8 && (first * 256 + second) % 31 == 0;
}
} // namespace

struct BodyInflater::Stream {
    z_stream z{};
    bool initialised = false;
    ~Stream() {
        if (initialised)
            inflateEnd(&z);
    }
};

BodyInflater::BodyInflater(Format format)
    : m_format(format)
    , m_stream(std::make_unique<Stream>())
    , m_out(InflatedPieceBytes, Qt::Uninitialized) {}

BodyInflater::~BodyInflater() = default;

bool BodyInflater::formatOf(const QByteArray &contentEncoding, Format *format) {
    const QByteArray name = contentEncoding.trimmed().toLower();
    if (name == "gzip" || name == "x-gzip") {
        *format = Format::Gzip;
        return true;
    }
    if (name == "deflate") {
        *format = Format::Deflate;
        return true;
    }
    return false;
}

bool BodyInflater::start(const char *data, qint64 size) {
    int windowBits = GzipWindowBits;
    if (m_format == Format::Deflate) {
        m_head.append(data, size);
        if (m_head.size() < 2)
            return false;
        windowBits = hasZlibWrapper(m_head) ? ZlibWindowBits : RawWindowBits;
    }
    m_stream->initialised = inflateInit2(&m_stream->z, windowBits) == Z_OK;
    m_started = true;
    return true;
}

BodyInflater::Result BodyInflater::feed(const char *data, qint64 size, const Sink &sink) {
    if (!m_started) {
        if (!start(data, size))
            return Result::Ok;
        if (!m_head.isEmpty()) {
            const QByteArray head = std::exchange(m_head, QByteArray());
            return feed(head.constData(), head.size(), sink);
        }
    }
    if (!m_stream->initialised)
        return Result::Corrupt;
    z_stream &z = m_stream->z;
    while (size > 0) {
        if (m_finished) {
            // Bytes after the end of the stream: a gzip body may hold further members, each inflated in
            // turn; after a deflate stream they are no part of the body.
            if (m_format != Format::Gzip || inflateReset(&z) != Z_OK)
                return Result::Corrupt;
            m_finished = false;
        }
        const auto piece = uInt(qMin<qint64>(size, 1 << 30));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = piece;
        do {
            z.next_out = reinterpret_cast<Bytef *>(m_out.data());
            z.avail_out = uInt(m_out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return Result::Corrupt;
            const qint64 produced = m_out.size() - z.avail_out;
            if (produced > 0 && !sink(m_out.constData(), produced))
                return Result::Stopped;
            if (status == Z_STREAM_END) {
                m_finished = true;
                break;
            }
            if (status == Z_BUF_ERROR)
                break;
        } while (z.avail_in > 0 || z.avail_out == 0);
        const qint64 used = piece - z.avail_in;
        if (used == 0 && !m_finished)
            return Result::Corrupt; // no way forward with these bytes
        data += used;
        size -= used;
    }
    return Result::Ok;
}
