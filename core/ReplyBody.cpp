#include "ReplyBody.h"

#include "core/BodyInflater.h"

namespace {
// Storage for a body of unknown length starts here and doubles, never past the cap.
constexpr qint64 FirstBodyBytes = 16 * 1024;

bool isIdentity(const QByteArray &contentEncoding) {
    const QByteArray name = contentEncoding.trimmed().toLower();
    return name.isEmpty() || name == "identity";
}
} // namespace

ReplyBody::ReplyBody(qint64 maxBytes)
    : m_maxBytes(maxBytes) {}

ReplyBody::~ReplyBody() = default;

ReplyBody::Fault ReplyBody::begin(const QByteArray &contentEncoding, qint64 announcedBytes) {
    if (m_fault != Fault::None)
        return m_fault;
    m_inflater.reset();
    m_wireBytes = 0;
    m_body.clear();
    if (!isIdentity(contentEncoding)) {
        BodyInflater::Format format;
        if (!BodyInflater::formatOf(contentEncoding, &format))
            return fail(Fault::Undecodable);
        m_inflater = std::make_unique<BodyInflater>(format);
    }
    if (announcedBytes > m_maxBytes)
        return fail(Fault::TooLarge);
    if (announcedBytes > 0 && !m_inflater)
        reserveFor(announcedBytes);
    return Fault::None;
}

ReplyBody::Fault ReplyBody::append(const char *data, qint64 size) {
    if (m_fault != Fault::None)
        return m_fault;
    m_wireBytes += size;
    if (m_wireBytes > m_maxBytes)
        return fail(Fault::TooLarge);
    if (!m_inflater)
        return keep(data, size) ? Fault::None : fail(Fault::TooLarge);
    const auto sink = [this](const char *piece, qint64 pieceSize) { return keep(piece, pieceSize); };
    switch (m_inflater->feed(data, size, sink)) {
    case BodyInflater::Result::Ok:
        return Fault::None;
    case BodyInflater::Result::Stopped:
        return fail(Fault::TooLarge);
    case BodyInflater::Result::Corrupt:
        break;
    }
    return fail(Fault::Undecodable);
}

ReplyBody::Fault ReplyBody::end() {
    // No byte at all is an empty body, not a stream cut short.
    if (m_fault == Fault::None && m_inflater && m_wireBytes > 0 && !m_inflater->isFinished())
        return fail(Fault::CutShort);
    return m_fault;
}

QByteArray ReplyBody::take() {
    return std::exchange(m_body, QByteArray());
}

ReplyBody::Fault ReplyBody::fail(Fault fault) {
    m_fault = fault;
    m_body = QByteArray();
    return fault;
}

bool ReplyBody::keep(const char *data, qint64 size) {
    if (m_body.size() + size > m_maxBytes)
        return false;
    reserveFor(m_body.size() + size);
    m_body.append(data, size);
    return true;
}

void ReplyBody::reserveFor(qint64 size) {
    if (size <= m_body.capacity())
        return;
    const qint64 grown = qMax(size, qMax<qint64>(FirstBodyBytes, 2 * m_body.capacity()));
    m_body.reserve(qMin(grown, m_maxBytes));
}
