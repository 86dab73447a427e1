#pragma once

#include "core/ReplyBody.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// Reads an HTTP/1.1 answer from its bytes as they arrive: interim (1xx) heads are passed over, the final
// head is read within MaxHeadBytes, then the body by its framing (Content-Length, chunks, or up to the
// connection's close) into a ReplyBody, which keeps it within its cap and whole or refused.
class ResponseReader {
public:
    enum class Outcome { Pending, Complete, Malformed, ClosedEarly, BodyFault };
    static constexpr qint64 MaxHeadBytes = 64 * 1024;

    explicit ResponseReader(qint64 maxBodyBytes);

    void feed(const char *data, qint64 size);
    // The connection has ended: a body framed by the close is complete, anything else unfinished is not.
    void closed();

    Outcome outcome() const { return m_outcome; }
    // Some byte of the final answer (past any interim one) has arrived.
    bool hasStarted() const { return m_started; }
    // The final head has been read: its status and its fields (names in lower case, in their order).
    bool hasHead() const { return m_part != Part::Head; }
    int status() const { return m_status; }
    QList<QByteArray> values(const QByteArray &lowerCaseName) const;
    ReplyBody &body() { return m_body; }

private:
    enum class Part { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };
    static constexpr qint64 MaxLineBytes = 1024;

    bool takeLine(const char *&data, qint64 &size, QByteArray *line);
    void headLine(const QByteArray &line);
    bool readStatusLine(const QByteArray &line);
    void headEnded();
    void chunkSizeLine(const QByteArray &line);
    void takeBody(const char *&data, qint64 &size, qint64 count);
    void endBody();
    void malformed() { m_outcome = Outcome::Malformed; }

    ReplyBody m_body;
    Outcome m_outcome = Outcome::Pending;
    Part m_part = Part::Head;
    bool m_started = false;
    bool m_haveStatusLine = false;
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_fields;
    QByteArray m_line;
    qint64 m_headBytes = 0;
    qint64 m_remaining = 0;
};
