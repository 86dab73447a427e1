#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

// Inflates a reply body sent with Content-Encoding gzip or deflate (with or without the zlib wrapper, as
// servers send it) piece by piece, handing each inflated piece to a sink that may stop it.
class BodyInflater {
public:
    enum class Format { Gzip, Deflate };
    enum class Result { Ok, Stopped, Corrupt };
    // Takes an inflated piece; false stops the inflation.
    using Sink = std::function<bool(const char *data, qint64 size)>;

    explicit BodyInflater(Format format);
    ~BodyInflater();
    BodyInflater(const BodyInflater &) = delete;
    BodyInflater &operator=(const BodyInflater &) = delete;

    // The format of a Content-Encoding value; false for one that is not inflated here ("identity" and
    // none are no encoding: check them first).
    static bool formatOf(const QByteArray &contentEncoding, Format *format);

    // Bytes after the end of a gzip member start the next member; after the end of a deflate stream they
    // are corrupt.
    Result feed(const char *data, qint64 size, const Sink &sink);
    // The compressed stream (for gzip, its last member so far, trailer checked) has ended: the body is whole
    // only if this holds when its last byte is in.
    bool isFinished() const { return m_finished; }

private:
    struct Stream;

    bool start(const char *data, qint64 size);

    Format m_format;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_head; // the first bytes of a deflate body, until its wrapper can be told
    QByteArray m_out;
    bool m_started = false;
    bool m_finished = false;
};
