#pragma once

#include <QByteArray>

#include <memory>

class BodyInflater;

// The body of one reply as its bytes arrive, within a cap that fits what the reply is for. The cap is
// counted on the wire and after inflation, whichever passes it first: the reader asks for gzip or deflate
// itself and inflates here, so no byte is inflated that is not counted. The body is kept in storage that
// never grows past the cap. It is whole only when its framing has ended and, when compressed, its stream
// too. The first fault stays: every later call returns it.
class ReplyBody {
public:
    enum class Fault { None, TooLarge, Undecodable, CutShort };

    explicit ReplyBody(qint64 maxBytes);
    ~ReplyBody();
    ReplyBody(const ReplyBody &) = delete;
    ReplyBody &operator=(const ReplyBody &) = delete;

    // A head has arrived (a redirect's may come before the final one): the body starts afresh, in its
    // Content-Encoding, announced as this many bytes on the wire (negative when not announced).
    Fault begin(const QByteArray &contentEncoding, qint64 announcedBytes);
    // Bytes of the body as they came, without their transfer coding (chunks).
    Fault append(const char *data, qint64 size);
    // The framing has ended (the announced length met, the last chunk, the close).
    Fault end();

    Fault fault() const { return m_fault; }
    qint64 maxBytes() const { return m_maxBytes; }
    qint64 wireBytes() const { return m_wireBytes; }
    // The inflated body so far; empty after a fault.
    QByteArray take();

private:
    Fault fail(Fault fault);
    bool keep(const char *data, qint64 size);
    void reserveFor(qint64 size);

    qint64 m_maxBytes;
    std::unique_ptr<BodyInflater> m_inflater;
    qint64 m_wireBytes = 0;
    QByteArray m_body;
    Fault m_fault = Fault::None;
};
