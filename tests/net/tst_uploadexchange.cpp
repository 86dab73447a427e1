/*
 * Tests UploadExchange, which sends a POST whose body is a prefix, a file device and a suffix,
 * then reads the reply under CappedReply::Limits. In each test a HostileHttpServer answers with
 * raw bytes or stalls. run starts the exchange, waits for finished and copies its status, error,
 * stop reason and body into Ended. The rows cover reply framing (length, chunks, close, an interim
 * 100), gzip, the size cap and malformed answers, then the request head the server receives, then
 * how the silence time-out and the deadline end a stalled upload.
 */
#include "net/UploadExchange.h"
#include "tests/support/backend/HostileHttpServer.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QBuffer>
#include <QTcpSocket>
#include <QTest>

namespace {

// What the exchange ended with.
struct Ended {
    // Stays false if the server could not listen or if finished did not come within run's wait.
    bool finished = false;
    // Rows expect 0 when no valid status line was read.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    CappedReply::Stop stop = CappedReply::Stop::None;
    QByteArray body;
};

// Builds a body of '<', then fileBytes 'f' bytes from an open in-memory device, then '>', so its
// length is fileBytes + 2: 3 file bytes give '<fff>', 5 bytes long.
UploadExchange::Body bodyOf(qsizetype fileBytes) {
    auto file = std::make_unique<QBuffer>();
    file->setData(QByteArray(fileBytes, 'f'));
    file->open(QIODevice::ReadOnly);
    UploadExchange::Body body;
    body.contentType = "application/octet-stream";
    body.before = "<";
    body.file = std::move(file);
    body.after = ">";
    return body;
}

} // namespace

// The upload's own connection reads its answer as every reader reads a reply (framing, encodings, the cap)
// and times it as an upload: silence counts while bytes move, not while the system still sends the body's
// tail, and the deadline's allowance for the body bounds that wait.
class TestUploadExchange : public QObject {
    Q_OBJECT
private slots:
    void init() {
        AppConfig::setCurrent(AppConfig::builtIn());
        Clock::setScale(1.0);
    }

    void answerIsReadWithinTheReadersLimits_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close"); // the server closes after its answer
        QTest::addColumn<int>("status");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<CappedReply::Stop>("stop");
        QTest::addColumn<QByteArray>("body");
        // json is 45 bytes, the length the rows announce; packed is the gzip of json followed by
        // 4000 spaces.
        const QByteArray json = R"({"result":"success","msg":"/upload/yyzz.png"})";
        const QByteArray packed = HostileHttpServer::gzip(json + QByteArray(4000, ' '));
        const auto ok = QNetworkReply::NoError;
        const auto none = CappedReply::Stop::None;
        QTest::newRow("a length") << "HTTP/1.1 200 OK\r\nContent-Length: 45\r\n\r\n" + json << false << 200
                                  << ok << none << json;
        // Chunk sizes are hex: 5 and then 0x28 = 40 make the 45 bytes. The ';x=1' extension and
        // the trailer after the 0 chunk are skipped.
        QTest::newRow("chunks, a trailer after the last")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\n" + json.left(5) +
                   "\r\n28\r\n" + json.mid(5) + "\r\n0\r\nX-Trailer: 1\r\n\r\n"
            << false << 200 << ok << none << json;
        // HTTP/1.0 with no length, so the body runs until the server closes.
        QTest::newRow("up to the close")
            << "HTTP/1.0 200 OK\r\n\r\n" + json << true << 200 << ok << none << json;
        // The 100 Continue is passed over, and the 200 after it is the answer.
        QTest::newRow("an interim 100, then the answer")
            << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 45\r\n\r\n" + json << false
            << 200 << ok << none << json;
        // The body comes out decoded: json and its 4000 spaces.
        QTest::newRow("gzip") << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                     QByteArray::number(packed.size()) + "\r\n\r\n" + packed
                              << false << 200 << ok << none << json + QByteArray(4000, ' ');
        // A 500 is reported as a status with its body, not as a network error.
        QTest::newRow("a status of 500")
            << "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 45\r\n\r\n" + json << false << 500 << ok
            << none << json;
        // The length matches the bytes sent, so the framing is fine, but the gzip stream ends
        // early: the reply stops as CutShort with no body.
        QTest::newRow("gzip cut at half, with an honest length")
            << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                   QByteArray::number(packed.size() / 2) + "\r\n\r\n" + packed.left(packed.size() / 2)
            << false << 200 << QNetworkReply::OperationCanceledError << CappedReply::Stop::CutShort
            << QByteArray();
        // A Content-Length of 2,000,000 is over the 1 MiB cap set below, so the reply stops as
        // TooLarge on the announced length alone.
        QTest::newRow("announced past the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n{") << false << 200
            << QNetworkReply::OperationCanceledError << CappedReply::Stop::TooLarge << QByteArray();
        // Each chunk is 0x100000 bytes, or 1 MiB. No length is announced, and the second chunk
        // takes the total past the cap.
        QTest::newRow("chunks past the cap")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + QByteArray(0x100000, ' ') +
                   "\r\n100000\r\n" + QByteArray(0x100000, ' ') + "\r\n0\r\n\r\n"
            << false << 200 << QNetworkReply::OperationCanceledError << CappedReply::Stop::TooLarge
            << QByteArray();
        // 90 bytes are announced and only 45 sent before the close, which gives
        // RemoteHostClosedError.
        QTest::newRow("closed before its length")
            << "HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n" + json << true << 200
            << QNetworkReply::RemoteHostClosedError << none << QByteArray();
        // Not an interim answer to pass over: no answer at all.
        QTest::newRow("a status below 100, then an answer")
            << "HTTP/1.1 099 Early\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 45\r\n\r\n" + json << false << 0
            << QNetworkReply::ProtocolFailure << none << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << false << 0
                                  << QNetworkReply::ProtocolFailure << none << QByteArray();
        // The head parsed, so the status is 200, but the chunk size zz fails the framing.
        QTest::newRow("a chunk size that is no number")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false << 200
            << QNetworkReply::ProtocolFailure << none << QByteArray();
        // 70 header lines of about 1 KB each make the head too long; it is rejected before any
        // status is reported.
        QTest::newRow("a head past its limit")
            << "HTTP/1.1 200 OK\r\n" + QByteArray("X-Flood: " + QByteArray(1000, 'f') + "\r\n").repeated(70)
            << false << 0 << QNetworkReply::ProtocolFailure << none << QByteArray();
    }
    // Every row must end with finished, and its status, error, stop reason and body must all
    // match.
    void answerIsReadWithinTheReadersLimits() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        QFETCH(int, status);
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(CappedReply::Stop, stop);
        QFETCH(QByteArray, body);
        // The handler writes the whole answer at once and closes the socket only for rows that ask
        // for it.
        HostileHttpServer server([answer, close](QTcpSocket *socket, const QByteArray &) {
            socket->write(answer);
            if (close)
                socket->disconnectFromHost();
        });
        CappedReply::Limits limits;
        // This is the 1 MiB cap that the TooLarge rows exceed.
        limits.maxBytes = 1024 * 1024;
        // Each answer follows a body of 100,002 bytes, so the reply is read after a real upload.
        const Ended ended = run(server, bodyOf(100'000), limits);
        QVERIFY(ended.finished);
        QCOMPARE(ended.error, error);
        QCOMPARE(ended.stop, stop);
        QCOMPARE(ended.status, status);
        QCOMPARE(ended.body, body);
    }

    // The request as it goes out: its head, then the body's bytes as given.
    void requestCarriesTheBodyAsGiven() {
        QByteArray received;
        HostileHttpServer server([&received](QTcpSocket *socket, const QByteArray &request) {
            received = request;
            socket->write("HTTP/1.1 204 No Content\r\n\r\n");
        });
        CappedReply::Limits limits;
        limits.maxBytes = 1024;
        // A 3-byte file makes '<fff>', and the path carries a query that must reach the request
        // line unchanged.
        const Ended ended = run(server, bodyOf(3), limits, "/mt/fileUpload?x=1");
        QCOMPARE(ended.error, QNetworkReply::NoError);
        QCOMPARE(ended.status, 204);
        // The head ends at the first blank line; everything after it is the body.
        const QByteArray head = received.left(received.indexOf("\r\n\r\n") + 4);
        QVERIFY2(head.startsWith("POST /mt/fileUpload?x=1 HTTP/1.1\r\n"), head.constData());
        QVERIFY(head.contains("\r\nHost: " + server.hostWithPort().toLatin1() + "\r\n"));
        QVERIFY(head.contains("\r\nContent-Type: application/octet-stream\r\n"));
        // Content-Length counts the prefix, the file and the suffix: 1 + 3 + 1 = 5.
        QVERIFY(head.contains("\r\nContent-Length: 5\r\n"));
        // The exchange asks for gzip and deflate, which matches the gzip decoding checked above.
        QVERIFY(head.contains("\r\nAccept-Encoding: gzip, deflate\r\n"));
        QCOMPARE(received.mid(head.size()), QByteArray("<fff>"));
    }

    void drainingBodyIsBoundByTheDeadline_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<CappedReply::Stop>("stop");
        // The system takes the whole body at once; the server reads it and never answers. The time-out of
        // silence is shorter than the deadline, but waits for the answer: the allowance ends the upload.
        QTest::newRow("the body is out, no answer comes")
            << "silent" << QNetworkReply::OperationCanceledError << CappedReply::Stop::PastDeadline;
        // The server stops reading while the body has far to go: no byte moves, the time-out of silence.
        QTest::newRow("the server stops reading the body")
            << "stops" << QNetworkReply::TimeoutError << CappedReply::Stop::None;
    }
    void drainingBodyIsBoundByTheDeadline() {
        QFETCH(QString, server);
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(CappedReply::Stop, stop);
        // The handler never answers, so only the server's read rate differs between the rows.
        HostileHttpServer hostile([](QTcpSocket *, const QByteArray &) {});
        // The rate is -1 for the silent row and 0 for the stops row, as the row comments describe.
        hostile.setReadRate(server == "silent" ? -1 : 0);
        CappedReply::Limits limits;
        limits.maxBytes = 1024;
        // The silence time-out of 300 ms is shorter than the silent row's 600 ms deadline.
        // PastDeadline there shows that silence did not count while the exchange waited for the
        // answer.
        limits.silenceMs = 300;
        limits.deadlineMs = server == "silent" ? 600 : 0;
        limits.uploadFloorBytesPerSecond = 1024 * 1024 * 1024; // an allowance of a few milliseconds
        // Per the row comments, the system takes the 100,000-byte body at once in the silent row.
        // The 16,000,000-byte body leaves most of it unsent when the server stops reading.
        const Ended ended = run(hostile, bodyOf(server == "silent" ? 100'000 : 16'000'000), limits);
        QVERIFY(ended.finished);
        QCOMPARE(ended.error, error);
        QCOMPARE(ended.stop, stop);
    }

private:
    Ended run(HostileHttpServer &server, UploadExchange::Body body, const CappedReply::Limits &limits,
              const QString &path = "/mt/fileUpload") {
        Ended ended;
        // If the server cannot listen, Ended stays unfinished and the caller's checks fail.
        if (!server.listen())
            return ended;
        UploadExchange exchange(QUrl("http://" + server.hostWithPort() + path), std::move(body), limits);
        // The slot copies the results while the exchange is still alive; takeBody moves the body
        // out.
        connect(&exchange, &UploadExchange::finished, this, [&] {
            ended.finished = true;
            ended.status = exchange.statusCode();
            ended.error = exchange.error();
            ended.stop = exchange.stop();
            ended.body = exchange.takeBody();
        });
        // The result comes through finished while qWaitFor runs the event loop for up to 60 s; run
        // then returns Ended as it stands.
        exchange.start();
        (void)QTest::qWaitFor([&] { return ended.finished; }, 60000);
        return ended;
    }
};

QTEST_GUILESS_MAIN(TestUploadExchange)
#include "tst_uploadexchange.moc"
