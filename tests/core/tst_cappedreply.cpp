/*
 * Runs CappedReply against a scripted HTTP server that sends honest, compressed, cut, endless,
 * inflating or dripping replies, and checks how each read ends. Every test fills in a Limits, then
 * run() opens a GET or POST through the per-test QNetworkAccessManager, waits for the reply's
 * finished signal and copies the stop reason, network error, body and elapsed time into a Read.
 * init() restores the built-in config and a clock scale of 1.0 before every test, so a test that
 * changes the deadline setting or the scale does not carry it into the next. The data rows pair
 * each server script with the Stop value and body it must produce.
 */
#include "core/CappedReply.h"
#include "tests/support/backend/HostileHttpServer.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// What a reader saw of one reply.
struct Read {
    // Stays false when the server could not listen or when run() gave up waiting, so a hung reply
    // fails the test's QVERIFY(read.finished).
    bool finished = false;
    // Why the reader ended the reply; None means it read to the end or ended for a reason outside
    // the cap, the stream's end and the deadline.
    CappedReply::Stop stop = CappedReply::Stop::None;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Filled from takeBody() only once finished fires; the tests expect it empty whenever stop is
    // not None.
    QByteArray body;
    // Counted from just before the request is created, so connection setup is included in the
    // deadline checks.
    qint64 elapsedMs = 0;
};

// Bytes that compress some, but not to nothing, like a real reply.
QByteArray patterned(qsizetype size) {
    // Left uninitialized because the loop below writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // The i / 13 term shifts the 7-step cycle by one every 13 bytes: i = 0 gives 'a', i = 1 gives
    // 'h', i = 13 gives (91 + 1) % 26 = 14, 'o', where 13 * 7 alone would give 13, 'n'.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 13) % 26);
    return bytes;
}

// The body as Content-Encoding carries it: "gzip", "deflate" (a zlib stream) or "raw deflate" (a deflate
// stream without the zlib wrapper, as some servers send "deflate").
QByteArray compressed(const QByteArray &encoding, const QByteArray &plain) {
    // The gzip case uses the server's own encoder, so the same bytes are produced here and in the
    // server scripts.
    if (encoding == "gzip")
        return HostileHttpServer::gzip(plain);
    // qCompress puts a 4-byte length in front of the zlib stream; dropping it leaves the stream a
    // "deflate" header announces.
    const QByteArray zlib = qCompress(plain, 9).mid(4);
    // Any encoding other than "deflate" gets the raw form: the 2-byte zlib header and the 4-byte
    // Adler-32 trailer are cut off.
    return encoding == "deflate" ? zlib : zlib.mid(2).chopped(4);
}

// A gzip stream that never ends and never inflates to a byte: a header, then empty stored blocks.
HostileHttpServer::Script endlessEmptyGzip() {
    // Runs once per connection and ignores the request bytes.
    return [](QTcpSocket *socket, const QByteArray &) {
        // Chunked with no Content-Length, so no announced size can end the read early; only the
        // reader's own limits can.
        socket->write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray gzipHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
        // "a" is the chunk size in hex, 10, the length of the gzip header that follows.
        socket->write("a\r\n" + gzipHeader + "\r\n");
        // Not the last block, stored, zero bytes long.
        const QByteArray emptyBlocks = QByteArray("\x00\x00\x00\xff\xff", 5).repeated(10000);
        // The chunk size goes out in hex, as chunked framing requires.
        const QByteArray chunk = QByteArray::number(emptyBlocks.size(), 16) + "\r\n" + emptyBlocks + "\r\n";
        // Parented to the socket so the timer is deleted with the connection.
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guarded(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [guarded, chunk] {
            // A new chunk is queued only after the last one has left the socket's buffer, so the
            // server writes as fast as the client drains and no faster.
            if (guarded && guarded->state() == QAbstractSocket::ConnectedState &&
                guarded->bytesToWrite() == 0)
                guarded->write(chunk);
        });
        // With a 1 ms interval the wire bytes grow without pause while the inflated output stays
        // at zero, so TooLarge can only come from counting wire bytes.
        timer->start(1);
    };
}

} // namespace

// The capped reader against a server that sends what it likes: every reply ends within the cap, counted on
// the wire and inflated, and within the deadline, while honest replies up to the cap read whole.
class TestCappedReply : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bodyUpToTheCapReadsWhole_data();
    void bodyUpToTheCapReadsWhole();
    void endlessOrInflatingBodyStopsAtTheCap_data();
    void endlessOrInflatingBodyStopsAtTheCap();
    void unreadableEncodingIsRefused_data();
    void unreadableEncodingIsRefused();
    void compressedBodyIsWholeOrRefused_data();
    void compressedBodyIsWholeOrRefused();
    void replyThatKeepsComingEndsAtTheDeadline_data();
    void replyThatKeepsComingEndsAtTheDeadline();
    void uploadDeadlineCountsFromTheLastByteOut_data();
    void uploadDeadlineCountsFromTheLastByteOut();

private:
    // An upload left null sends a GET and any other upload a POST; waitMs bounds how long the
    // event loop spins before the reply is aborted from outside.
    Read run(HostileHttpServer &server, const CappedReply::Limits &limits, const QByteArray &upload = {},
             int waitMs = 10000);

    // Created in init() and deleted in cleanup(), one per test function.
    QNetworkAccessManager *m_manager = nullptr;
};

void TestCappedReply::init() {
    // Tests that change requestDeadlineSeconds or the clock scale rely on this reset to leave the
    // next test on the defaults.
    AppConfig::setCurrent(AppConfig::builtIn());
    Clock::setScale(1.0);
    m_manager = new QNetworkAccessManager;
}

void TestCappedReply::cleanup() {
    // Replies from run() were already handed to deleteLater, so nothing still uses the manager
    // here.
    delete m_manager;
}

Read TestCappedReply::run(HostileHttpServer &server, const CappedReply::Limits &limits,
                          const QByteArray &upload, int waitMs) {
    Read read;
    // If the port cannot be bound the caller gets a Read whose finished is false, which fails its
    // first QVERIFY.
    if (!server.listen())
        return read;
    QNetworkRequest request(QUrl("http://" + server.hostWithPort() + "/r"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    QElapsedTimer elapsed;
    // Started before get() or post(), so elapsedMs also covers connecting and sending.
    elapsed.start();
    CappedReply *body = upload.isNull() ? CappedReply::get(m_manager, request, limits)
                                        : CappedReply::post(m_manager, request, upload, limits);
    QNetworkReply *reply = body->reply();
    // The lambda captures read, elapsed, body and reply by reference; this holds because run()
    // does not return while the connection can still fire.
    connect(reply, &QNetworkReply::finished, this, [&] {
        read.finished = true;
        read.elapsedMs = elapsed.elapsed();
        read.error = reply->error();
        read.stop = body->stop();
        // The body is taken inside the handler, while the CappedReply still has it, rather than
        // after run() returns.
        read.body = body->takeBody();
    });
    // qWaitFor spins the event loop, which both the client and the scripted server need to make
    // progress.
    if (!QTest::qWaitFor([&] { return read.finished; }, waitMs)) {
        // Ended by the test, not by the reader: it stays unfinished.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    // Deleted on a later turn of the event loop, after any queued signals for this reply have run.
    reply->deleteLater();
    return read;
}

void TestCappedReply::bodyUpToTheCapReadsWhole_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<int>("over"); // bytes past the cap
    // 4 encodings × 2 framings × 2 sizes give 16 rows, named for example "gzip, chunked, one byte
    // over the cap".
    for (const QByteArray encoding : {"identity", "gzip", "deflate", "raw deflate"}) {
        for (const bool announced : {true, false}) {
            for (const int over : {0, 1}) {
                const QByteArray name = encoding + (announced ? ", announced" : ", chunked") +
                                        (over ? ", one byte over the cap" : ", exactly the cap");
                QTest::newRow(name.constData()) << encoding << announced << over;
            }
        }
    }
}

void TestCappedReply::bodyUpToTheCapReadsWhole() {
    QFETCH(QByteArray, encoding);
    QFETCH(bool, announced);
    QFETCH(int, over);
    // 300,000 bytes: large enough to span many network reads, well below any default limit.
    constexpr qint64 cap = 300'000;
    // over = 1 makes the plain body 300,001 bytes, so for compressed rows the cap has to be
    // counted on the inflated bytes.
    const QByteArray plain = patterned(cap + over);
    QByteArray wire = plain;
    QByteArray head;
    if (encoding == "gzip") {
        wire = HostileHttpServer::gzip(plain);
        head = "Content-Encoding: gzip\r\n";
    } else if (encoding == "deflate") {
        wire = qCompress(plain, 9).mid(4); // the zlib stream, as "deflate" is meant
        head = "Content-Encoding: deflate\r\n";
    } else if (encoding == "raw deflate") {
        // The same raw stream compressed() builds: 4 bytes of qCompress length plus the 2-byte
        // zlib header dropped, the Adler-32 trailer chopped.
        wire = qCompress(plain, 9).mid(6).chopped(4); // without the zlib wrapper, as some servers send it
        head = "Content-Encoding: deflate\r\n";
    }
    // announced sends a Content-Length; otherwise the body goes out in chunks, so the cap has to
    // be counted while reading as well as against the header.
    HostileHttpServer server(announced ? HostileHttpServer::complete(head, wire)
                                       : HostileHttpServer::chunked(head, wire));
    CappedReply::Limits limits;
    limits.maxBytes = cap;
    const Read read = run(server, limits);
    QVERIFY(read.finished);
    // One byte past the cap refuses the whole body rather than giving back the first 300,000
    // bytes.
    if (over) {
        QCOMPARE(read.stop, CappedReply::Stop::TooLarge);
        QVERIFY(read.body.isEmpty());
    } else {
        QCOMPARE(read.stop, CappedReply::Stop::None);
        QCOMPARE(read.error, QNetworkReply::NoError);
        QCOMPARE(read.body.size(), plain.size());
        QVERIFY(read.body == plain);
        // Read into storage sized to what is allowed, never past it.
        QVERIFY2(read.body.capacity() <= cap, qPrintable(QString::number(read.body.capacity())));
    }
}

void TestCappedReply::endlessOrInflatingBodyStopsAtTheCap_data() {
    QTest::addColumn<QString>("kind");
    // Five rows; each ends with TooLarge and an empty body under a 1 MiB cap.
    QTest::newRow("endless plain chunks") << "endless";
    QTest::newRow("endless gzip, a flushed mebibyte of zeros per chunk") << "endless gzip";
    QTest::newRow("gzip bomb: 64 MiB of zeros in a small complete reply") << "gzip bomb";
    QTest::newRow("deflate bomb") << "deflate bomb";
    QTest::newRow("endless gzip that inflates to nothing") << "endless empty gzip";
}

void TestCappedReply::endlessOrInflatingBodyStopsAtTheCap() {
    QFETCH(QString, kind);
    // 64 MiB of NUL bytes, built for every row although only the two bomb rows send it.
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    HostileHttpServer::Script script =
        kind == "endless"        ? HostileHttpServer::endlessChunks()
        : kind == "endless gzip" ? HostileHttpServer::endlessGzip()
        : kind == "gzip bomb"
            ? HostileHttpServer::complete("Content-Encoding: gzip\r\n", HostileHttpServer::gzip(zeros))
        : kind == "deflate bomb"
            ? HostileHttpServer::complete("Content-Encoding: deflate\r\n", qCompress(zeros, 9).mid(4))
            : endlessEmptyGzip();
    HostileHttpServer server(script);
    CappedReply::Limits limits;
    // The bombs inflate to 64 times this cap while their wire size stays small.
    limits.maxBytes = 1024 * 1024;
    const Read read = run(server, limits);
    // run() waits 10 s by default, hence the message.
    QVERIFY2(read.finished, "the reply went on past ten seconds");
    QCOMPARE(read.stop, CappedReply::Stop::TooLarge);
    QVERIFY(read.body.isEmpty());
    // Only the endless scripts keep the connection open, so only there does a close show that the
    // reader hung up.
    if (kind.startsWith("endless"))
        QTRY_COMPARE(server.closedConnections(), 1); // let go of, not read on
    // Logged for information only; the time is not asserted.
    qInfo("%s: stopped after %lld ms", qPrintable(kind), read.elapsedMs);
}

// Three rows, each a body under a Content-Encoding it cannot be decoded as.
void TestCappedReply::unreadableEncodingIsRefused_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("gzip that is not gzip")
        << QByteArray("Content-Encoding: gzip\r\n") << QByteArray("{\"result\":\"success\"}");
    QTest::newRow("gzip cut by garbage")
        << QByteArray("Content-Encoding: gzip\r\n")
        << HostileHttpServer::gzip(patterned(5000)).left(40) + QByteArray(200, '\xff');
    QTest::newRow("an encoding not asked for")
        << QByteArray("Content-Encoding: br\r\n") << QByteArray("\x1b\x03\x00\xf8\xa5", 5);
}

void TestCappedReply::unreadableEncodingIsRefused() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    HostileHttpServer server(HostileHttpServer::complete(head, body));
    CappedReply::Limits limits;
    limits.maxBytes = 1024 * 1024;
    const Read read = run(server, limits);
    QVERIFY(read.finished);
    // Undecodable, not CutShort, even though the "cut by garbage" stream also ends early: bad
    // bytes decide before the missing end does.
    QCOMPARE(read.stop, CappedReply::Stop::Undecodable);
    QVERIFY(read.body.isEmpty());
}

void TestCappedReply::compressedBodyIsWholeOrRefused_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("framing");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<CappedReply::Stop>("stop");
    // However the framing ends it (the announced length met, the last chunk, the close), a stream cut short
    // is not the body.
    for (const QByteArray encoding : {"gzip", "deflate", "raw deflate"}) {
        for (const QString framing : {"length", "chunked", "close"}) {
            const QString name = encoding + ", cut at half, framing by " + framing;
            QTest::newRow(qPrintable(name)) << encoding << framing << "half" << CappedReply::Stop::CutShort;
        }
    }
    // Chopping 8 bytes removes gzip's CRC-32 and length trailer: every block is there but the
    // stream never ends.
    QTest::newRow("gzip without its trailer") << QByteArray("gzip") << "length"
                                              << "no trailer" << CappedReply::Stop::CutShort;
    // Two gzip members back to back are one body, in both framings.
    QTest::newRow("gzip in two members") << QByteArray("gzip") << "length"
                                         << "two members" << CappedReply::Stop::None;
    QTest::newRow("gzip in two members, chunked") << QByteArray("gzip") << "chunked"
                                                  << "two members" << CappedReply::Stop::None;
    // JSON text after a complete stream is refused as a whole rather than dropped.
    QTest::newRow("gzip, then bytes that are no member") << QByteArray("gzip") << "length"
                                                         << "garbage after" << CappedReply::Stop::Undecodable;
    QTest::newRow("deflate, then more bytes") << QByteArray("deflate") << "length"
                                              << "garbage after" << CappedReply::Stop::Undecodable;
}

void TestCappedReply::compressedBodyIsWholeOrRefused() {
    QFETCH(QByteArray, encoding);
    QFETCH(QString, framing);
    QFETCH(QString, damage);
    QFETCH(CappedReply::Stop, stop);
    // The body's size is fixed so every row compresses the same bytes.
    const QByteArray plain = patterned(108'969);
    QByteArray wire = compressed(encoding, plain);
    // The damage switch is read once per row; with "two members" the first 50,000 bytes and the
    // rest are compressed separately and joined.
    if (damage == "half")
        wire.truncate(wire.size() / 2);
    else if (damage == "no trailer")
        wire.chop(8);
    else if (damage == "two members")
        wire = compressed(encoding, plain.left(50'000)) + compressed(encoding, plain.mid(50'000));
    else if (damage == "garbage after")
        wire += "{\"result\":\"success\"}";
    // "raw deflate".split(' ').last() is "deflate", so the raw and the zlib rows send the same
    // header and the reader must accept either stream under it.
    const QByteArray head = "Content-Encoding: " + encoding.split(' ').last() + "\r\n";
    // "close" ends the body by closing the connection, with neither a length nor a last chunk.
    HostileHttpServer server(framing == "length"    ? HostileHttpServer::complete(head, wire)
                             : framing == "chunked" ? HostileHttpServer::chunked(head, wire)
                                                    : HostileHttpServer::closeDelimited(head, wire));
    CappedReply::Limits limits;
    // 1 MiB is far above the 108,969-byte body, so size never decides these rows.
    limits.maxBytes = 1024 * 1024;
    const Read read = run(server, limits);
    QVERIFY(read.finished);
    QCOMPARE(read.stop, stop);
    if (stop == CappedReply::Stop::None) {
        QCOMPARE(read.error, QNetworkReply::NoError);
        // A stream that ends properly gives back the whole body, including the two-member rows.
        QVERIFY(read.body == plain);
    } else {
        QVERIFY(read.body.isEmpty());
    }
}

void TestCappedReply::replyThatKeepsComingEndsAtTheDeadline_data() {
    QTest::addColumn<QString>("kind");
    // One byte every 20 ms keeps the connection from ever going quiet.
    QTest::newRow("a byte every 20 ms") << "drip";
    QTest::newRow("head lines that never end") << "header flood";
}

void TestCappedReply::replyThatKeepsComingEndsAtTheDeadline() {
    QFETCH(QString, kind);
    // dripping(20) sends a byte every 20 ms; headerFlood() never finishes the response head.
    HostileHttpServer server(kind == "drip" ? HostileHttpServer::dripping(20)
                                            : HostileHttpServer::headerFlood());
    // The deadline comes from the one setting every reader takes, scaled as the client's durations are.
    AppConfig config = AppConfig::builtIn();
    // 2 s in config × a clock scale of 0.25 = 500 ms, the value asserted just below.
    config.requestDeadlineSeconds = 2;
    AppConfig::setCurrent(config);
    Clock::setScale(0.25);
    // Checked first, so the elapsed-time check below rests on the scaled setting rather than on a
    // fixed number.
    QCOMPARE(CappedReply::defaultDeadlineMs(), 500);
    CappedReply::Limits limits;
    // A 64 MiB cap cannot be reached first, so only the deadline can end these replies.
    limits.maxBytes = 64 * 1024 * 1024;
    const Read read = run(server, limits);
    QVERIFY(read.finished);
    QCOMPARE(read.stop, CappedReply::Stop::PastDeadline);
    // A reply stopped at the deadline surfaces as OperationCanceledError, the error abort() gives.
    QCOMPARE(read.error, QNetworkReply::OperationCanceledError);
    QVERIFY2(read.elapsedMs >= 500, qPrintable(QString::number(read.elapsedMs)));
    // For the header flood the connection is not checked; only the drip is expected to close once.
    if (kind == "drip")
        QTRY_COMPARE(server.closedConnections(), 1);
}

void TestCappedReply::uploadDeadlineCountsFromTheLastByteOut_data() {
    QTest::addColumn<qint64>("readRate");
    QTest::addColumn<qint64>("floorRate");
    QTest::addColumn<int>("silenceMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("completes");
    QTest::addColumn<CappedReply::Stop>("stop");
    // 8 MB read at its pace: longer than the deadline, but never still.
    QTest::newRow("a slow reader that keeps reading")
        << qint64(40'000'000) << CappedReply::UploadFloorBytesPerSecond << 1000 << 1000 << true
        << CappedReply::Stop::None;
    // Without a deadline, only the time-out of silence can end it.
    QTest::newRow("a reader that stops reading: the time-out of silence")
        << qint64(0) << CappedReply::UploadFloorBytesPerSecond << 300 << 0 << false
        << CappedReply::Stop::None;
    // 8 MB at 1 MB/s against a floor of 16 MB/s: half a second past the deadline at most, where the upload
    // would take eight.
    QTest::newRow("a reader that crawls below the floor rate")
        << qint64(1'000'000) << qint64(16'000'000) << 1000 << 300 << false << CappedReply::Stop::PastDeadline;
}

void TestCappedReply::uploadDeadlineCountsFromTheLastByteOut() {
    QFETCH(qint64, readRate);
    QFETCH(qint64, floorRate);
    QFETCH(int, silenceMs);
    QFETCH(int, deadlineMs);
    QFETCH(bool, completes);
    QFETCH(CappedReply::Stop, stop);
    // The server's answer is "{}", which the completing row must get back whole.
    HostileHttpServer server(HostileHttpServer::complete("Content-Type: application/json\r\n", "{}"));
    // 0 makes the server stop reading the upload; the other rates set how fast it takes bytes in.
    server.setReadRate(readRate);
    CappedReply::Limits limits;
    // 1024 bytes is enough for the two-byte answer; the cap bounds the reply, not the upload.
    limits.maxBytes = 1024;
    limits.silenceMs = silenceMs;
    limits.deadlineMs = deadlineMs;
    limits.uploadFloorBytesPerSecond = floorRate;
    // An 8,000,000-byte POST body and a minute to finish, well past any limit set in the rows.
    const Read read = run(server, limits, patterned(8'000'000), 60000);
    QVERIFY2(read.finished, "the upload went on past a minute");
    qInfo("finished after %lld ms", read.elapsedMs);
    QCOMPARE(read.stop, stop);
    if (completes) {
        QCOMPARE(read.error, QNetworkReply::NoError);
        QCOMPARE(read.body, QByteArray("{}"));
        // Finishing later than the deadline shows the deadline was not counted from the start of
        // the request.
        QVERIFY2(read.elapsedMs > deadlineMs, "the server read too fast to show anything");
    } else {
        QCOMPARE(read.error, QNetworkReply::OperationCanceledError);
        // No request was ever handled by the server: the upload was ended before its body was all
        // in.
        QCOMPARE(server.requestCount(), 0);
    }
}

// QCoreApplication gives the event loop the network needs; no GUI is involved.
QTEST_GUILESS_MAIN(TestCappedReply)
#include "tst_cappedreply.moc"
