/*
 * Parses one HTTP/1.x response incrementally as a state machine. feed consumes bytes according to
 * the current Part, moving from the head through the chosen body framing to Done, while closed
 * settles an ended connection. Lines collect in m_line across feed calls, so input may be split
 * anywhere. Body bytes go to the capped ReplyBody, begun with the codings and length once the head
 * ends and ended when the framing says the body is over. Any fault stops processing by moving the
 * outcome off Pending.
 */
#include "ResponseReader.h"

#include <cstring>

ResponseReader::ResponseReader(qint64 maxBodyBytes)
    : m_body(maxBodyBytes) {}

// A linear scan over the fields in arrival order; a name repeated in several fields yields all its
// values, which is how codings are joined and Content-Length is cross-checked.
QList<QByteArray> ResponseReader::values(const QByteArray &lowerCaseName) const {
    QList<QByteArray> found;
    for (const auto &[name, value] : m_fields) {
        if (name == lowerCaseName)
            found << value;
    }
    return found;
}

void ResponseReader::feed(const char *data, qint64 size) {
    QByteArray line;
    // Each case consumes input, changes m_part or settles the outcome, so the loop ends; once the
    // outcome is decided, the remaining bytes are left unread.
    while (size > 0 && m_outcome == Outcome::Pending) {
        // Set again on every pass, so that after an interim head resets it, the next byte of the
        // final answer marks the start.
        m_started = true;
        switch (m_part) {
        case Part::Head:
            if (takeLine(data, size, &line))
                headLine(line);
            break;
        case Part::Length:
        case Part::ChunkData:
            takeBody(data, size, qMin(size, m_remaining));
            break;
        case Part::ChunkSize:
            if (takeLine(data, size, &line))
                chunkSizeLine(line);
            break;
        case Part::ChunkEnd:
            // Chunk data must be followed by an empty line (its CRLF); anything else is malformed.
            if (takeLine(data, size, &line)) {
                if (!line.isEmpty())
                    malformed();
                m_part = Part::ChunkSize;
            }
            break;
        case Part::Trailer:
            // Trailer fields are read and discarded; only the empty line that ends them matters.
            if (takeLine(data, size, &line) && line.isEmpty())
                endBody();
            break;
        case Part::UntilClose:
            takeBody(data, size, size);
            break;
        case Part::Done:
            size = 0; // after the answer: nothing of it
            break;
        }
    }
}

void ResponseReader::closed() {
    if (m_outcome != Outcome::Pending)
        return;
    // Only a body framed by the close can complete here; a connection that closes inside the head,
    // a chunk or a short Content-Length body is ClosedEarly.
    if (m_part == Part::UntilClose)
        endBody();
    else
        m_outcome = Outcome::ClosedEarly;
}

// Takes bytes up to the end of a line (LF, a CR before it dropped) into m_line; true with the whole line in
// `line`. Head and trailer lines count against MaxHeadBytes together, a chunk's lines each against
// MaxLineBytes.
bool ResponseReader::takeLine(const char *&data, qint64 &size, QByteArray *line) {
    // Example: "Host: a\r\n" in the head adds 9 bytes to m_headBytes, CR and LF included, and
    // yields "Host: a"; without an LF the bytes wait in m_line for the next feed.
    const auto *newline = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
    const qint64 taken = newline ? newline - data + 1 : size;
    m_line.append(data, newline ? taken - 1 : taken);
    data += taken;
    size -= taken;
    const bool headPart = m_part == Part::Head || m_part == Part::Trailer;
    m_headBytes += headPart ? taken : 0;
    if (headPart ? m_headBytes > MaxHeadBytes : m_line.size() > MaxLineBytes) {
        malformed();
        return false;
    }
    if (!newline)
        return false;
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    *line = std::exchange(m_line, QByteArray());
    return true;
}

void ResponseReader::headLine(const QByteArray &line) {
    if (!m_haveStatusLine) {
        m_haveStatusLine = readStatusLine(line);
        if (!m_haveStatusLine)
            malformed();
        return;
    }
    if (line.isEmpty()) {
        headEnded();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        malformed();
        return;
    }
    // Names are stored trimmed and in lower case, so lookups through values need lower-case names;
    // a line with no colon or an empty name is malformed.
    m_fields.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
}

// "HTTP/1.x NNN", then a reason or nothing.
bool ResponseReader::readStatusLine(const QByteArray &line) {
    // "HTTP/1.1 200" (exactly 12 bytes) and "HTTP/1.1 404 Not Found" pass; "HTTP/1.1 20" and
    // "HTTP/2 200" fail, and a code below 100 is refused below.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ' ||
        (line.size() > 12 && line.at(12) != ' '))
        return false;
    for (int at = 9; at < 12; ++at) {
        if (line.at(at) < '0' || line.at(at) > '9')
            return false;
    }
    m_status = line.mid(9, 3).toInt();
    return m_status >= 100;
}

void ResponseReader::headEnded() {
    // Any 1xx status resets the head state, the byte budget included, so the final head gets a
    // fresh MaxHeadBytes.
    if (m_status < 200) {
        // An interim answer (100 Continue): the final answer follows.
        m_started = false;
        m_haveStatusLine = false;
        m_fields.clear();
        m_headBytes = 0;
        return;
    }
    const QByteArray encoding = values("content-encoding").join(',');
    const QByteArray transferCodings = values("transfer-encoding").join(',').toLower();
    // Chunks frame the body when they are the last transfer coding; another coding leaves it to the close.
    const bool chunked =
        !transferCodings.isEmpty() && transferCodings.split(',').last().trimmed() == "chunked";
    qint64 length = -1;
    for (const QByteArray &value : values("content-length")) {
        bool ok = false;
        const qint64 each = value.toLongLong(&ok);
        // Repeated Content-Length fields must agree; a comma list within one field fails
        // toLongLong and is malformed too.
        if (!ok || each < 0 || (length >= 0 && each != length)) {
            malformed();
            return;
        }
        length = each;
    }
    // Any Transfer-Encoding overrides Content-Length.
    const bool framedByLength = transferCodings.isEmpty() && length >= 0;
    const bool noBody = m_status == 204 || m_status == 304 || (framedByLength && length == 0);
    // Set before begin so that a body fault still leaves hasHead true and feed discarding further
    // input.
    m_part = Part::Done; // the head is read; the body's part follows
    if (m_body.begin(encoding, framedByLength ? length : -1) != ReplyBody::Fault::None) {
        m_outcome = Outcome::BodyFault;
        return;
    }
    if (noBody) {
        endBody();
    } else if (chunked) {
        m_part = Part::ChunkSize;
    } else if (framedByLength) {
        m_remaining = length;
        m_part = Part::Length;
    } else {
        m_part = Part::UntilClose;
    }
}

void ResponseReader::chunkSizeLine(const QByteArray &line) {
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
    bool ok = false;
    const qint64 size = digits.toLongLong(&ok, 16);
    // A sign is rejected explicitly in case the numeric parse accepts one; "1a;name=x" reads as 26
    // bytes of chunk data.
    if (!ok || size < 0 || digits.startsWith('-') || digits.startsWith('+')) {
        malformed();
        return;
    }
    if (size == 0) {
        // The trailer gets its own MaxHeadBytes budget, separate from the head's.
        m_headBytes = 0;
        m_part = Part::Trailer;
        return;
    }
    m_remaining = size;
    m_part = Part::ChunkData;
}

void ResponseReader::takeBody(const char *&data, qint64 &size, qint64 count) {
    // On a fault the input is not advanced; the changed outcome ends feed's loop.
    if (m_body.append(data, count) != ReplyBody::Fault::None) {
        m_outcome = Outcome::BodyFault;
        return;
    }
    data += count;
    size -= count;
    // A close-framed body has no remaining count to track.
    if (m_part == Part::UntilClose)
        return;
    m_remaining -= count;
    if (m_remaining > 0)
        return;
    // A chunk's data is followed by its CRLF, read in ChunkEnd; a Content-Length body ends here.
    if (m_part == Part::ChunkData)
        m_part = Part::ChunkEnd;
    else
        endBody();
}

void ResponseReader::endBody() {
    m_part = Part::Done;
    m_outcome = m_body.end() == ReplyBody::Fault::None ? Outcome::Complete : Outcome::BodyFault;
}
