/*
 * Drives BaseEngine end to end against FakeBackend, which records each request it gets, and
 * against HostileHttpServer scripts, checking URL building, signed posts, status routing,
 * time-outs and deadlines, concurrency limits that follow reachability, cancellation per screen,
 * reply size caps, compressed replies, the order of callbacks from off-thread parsing, uploads and
 * redirects. init() builds a new backend, reachability monitor, engine and context object for
 * every test and cleanup() deletes them again. Outcome counts the callbacks of one request, and
 * settle() demands exactly one callback, on the main thread, with a pause for a second one to
 * show. A few checks read Linux /proc files to bound the bytes read off the network and the peak
 * memory.
 */
#include "net/BaseEngine.h"

#include "net/SettableReachability.h"
#include "net/SignHeader.h"
#include "net/UploadOperation.h"
#include "tests/support/backend/FakeBackend.h"
#include "tests/support/backend/HostileHttpServer.h"

#include "core/AppConfig.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__; Clang reports the sanitizer through __has_feature instead.
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef UNDER_ADDRESS_SANITIZER
// Without either, the peak-memory bound below is checked; under the sanitizer its shadow memory
// would swell resident size.
#define UNDER_ADDRESS_SANITIZER 0
#endif

namespace {

// A figure of this process from /proc/self/status (kB there), in bytes.
qint64 statusBytes(const QByteArray &key) {
    QFile status(QStringLiteral("/proc/self/status"));
    // Where /proc is missing the figure is 0.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:   123456 kB" the number after the key is taken and multiplied
        // by 1024 to give bytes.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Starts VmHWM, the peak of resident memory, again from what is resident now.
bool resetPeakResidentBytes() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Returns false where the file cannot be written; the peak check is then skipped.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Every byte this process has read through read(2) and its kin, the network included.
qint64 bytesReadSoFar() {
    // rchar counts bytes read through read-like system calls, sockets included, so the difference
    // before and after a request bounds what it pulled off the network.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// Counts the callbacks of one request and keeps what they received.
struct Outcome {
    int completions = 0;
    int errors = 0;
    QJsonValue reply;
    NetworkError error;
    // Starts true and can only fall to false, so one callback off the main thread is enough to
    // fail settle().
    bool onMainThread = true;

    // settle() expects this to be exactly 1.
    int calls() const { return completions + errors; }
    BaseEngine::Completion completion() {
        // The callbacks capture this, so an Outcome must stay in place until its request is over;
        // outcomes live in locals or in a list that is not resized after posting.
        return [this](const QJsonValue &value) {
            ++completions;
            reply = value;
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        };
    }
    BaseEngine::ErrorHandler failure() {
        return [this](const NetworkError &value) {
            ++errors;
            error = value;
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        };
    }
};

} // namespace

class TestBaseEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void urlForPath_data();
    void urlForPath();
    void signedPostIsDecryptedAndVerified_data();
    void signedPostIsDecryptedAndVerified();
    void plainPostHasNoSignHeader();
    void statusRouting_data();
    void statusRouting();
    void timeoutGivesOneError();
    void slowReplyThatKeepsComingSucceeds();
    void drippingReplyEndsAtTheDeadline();
    void refusedConnectionGivesTransportError();
    void leadingSlashAddressesTheSameUrl();
    void multipartUpload();
    void missingUploadFileGivesOneError();
    void lateReplyAfterContextIsGoneRunsNothing();
    void cellularLimitsRunningRequests();
    void cancelledRequestsOfAScreenCallNothing();
    void aRequestEndsOnceWhenItsReplyFinishesTwice_data();
    void aRequestEndsOnceWhenItsReplyFinishesTwice();
    void aScreenWaitsForTheChangesItSent();
    void requestsGoOutWhileOffline();
    void brokenReplyGoesToErrorCallback_data();
    void brokenReplyGoesToErrorCallback();
    void oversizedReplyIsAbandoned_data();
    void oversizedReplyIsAbandoned();
    void chunkFloodIsReadNoFurtherThanTheCap();
    void compressedReplyWithinLimitCompletes();
    void compressedReplyIsWholeOrAnError_data();
    void compressedReplyIsWholeOrAnError();
    void longReplyIsReadOffTheMainThread_data();
    void longReplyIsReadOffTheMainThread();
    void callbacksRunInTheOrderRepliesFinished_data();
    void callbacksRunInTheOrderRepliesFinished();
    void replyAtTheCap_data();
    void replyAtTheCap();
    void uploadOnASlowLink_data();
    void uploadOnASlowLink();
    void redirectStaysWithinOrigin_data();
    void redirectStaysWithinOrigin();

private:
    // Waits until the request has had its callback, then a little longer so a second one would show.
    void settle(const Outcome &outcome);

    FakeBackend *m_backend = nullptr;
    SettableReachability *m_monitor = nullptr;
    BaseEngine *m_engine = nullptr;
    // The owner requests are bound to; one test deletes it early, and cleanup() then deletes null.
    QObject *m_context = nullptr;
};

void TestBaseEngine::init() {
    AppConfig::setCurrent(AppConfig::builtIn());
    // Every signed request carries this user id and mobile; one test checks the mobile in the sign
    // header.
    SignHeader::setSessionProvider([] { return qMakePair(QVariant(77), QVariant("13912345678")); });
    m_backend = new FakeBackend;
    // A QVERIFY in init() fails the test function when no port can be bound.
    QVERIFY(m_backend->listen());
    m_monitor = new SettableReachability;
    // The engine's host is the fake backend, so paths resolve to it.
    m_engine = new BaseEngine(m_backend->hostWithPort(), m_monitor);
    m_context = new QObject;
}

void TestBaseEngine::cleanup() {
    // The backend may already be null after refusedConnectionGivesTransportError, and deleting
    // null does nothing.
    delete m_context;
    delete m_engine;
    delete m_monitor;
    delete m_backend;
    // Cleared so no session provider outlives the test.
    SignHeader::setSessionProvider({});
}

void TestBaseEngine::settle(const Outcome &outcome) {
    // Up to 30 s for the first callback, then 50 ms more; a second callback in that window fails
    // the count check.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls(), 1, 30000);
    QTest::qWait(50);
    QCOMPARE(outcome.calls(), 1);
    QVERIFY(outcome.onMainThread);
}

void TestBaseEngine::urlForPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("leading slash") << "/mt/s"
                                   << "http://example.org:8080/mt/s";
    QTest::newRow("no leading slash") << "mt/fillShopInfo"
                                      << "http://example.org:8080/mt/fillShopInfo";
    QTest::newRow("outside /mt/") << "primaryRigisterController/checkRequiredOptions"
                                  << "http://example.org:8080/primaryRigisterController/checkRequiredOptions";
    // "/" alone resolves to the host with no trailing slash.
    QTest::newRow("slash alone") << "/"
                                 << "http://example.org:8080";
}

void TestBaseEngine::urlForPath() {
    QFETCH(QString, path);
    QFETCH(QString, url);
    SettableReachability monitor;
    // Never sends anything, so a name that does not resolve is enough.
    BaseEngine engine("example.org:8080", &monitor);
    QCOMPARE(engine.urlForPath(path).toString(), url);
}

void TestBaseEngine::signedPostIsDecryptedAndVerified_data() {
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<bool>("afterLogin");
    // Each row pairs an envelope field name with a sign variant.
    QTest::newRow("parm, after login") << "parm" << true;
    QTest::newRow("param, before login") << "param" << false;
    QTest::newRow("parma, after login") << "parma" << true;
}

void TestBaseEngine::signedPostIsDecryptedAndVerified() {
    QFETCH(QString, fieldName);
    QFETCH(bool, afterLogin);
    m_backend->setReply("/mt/s", BackendReply::json(QJsonObject{{"result", "success"}, {"msg", "好"}}));

    // A 20-digit code, Chinese text and characters that form encoding must escape: the backend has
    // to decrypt them back to the same object.
    const QJsonObject fields{{"userId", "77"},
                             {"codes", QJsonArray{QJsonObject{{"code", "12345678901234567890"}}}},
                             {"address", "北京 + / = & %"}};
    Outcome outcome;
    m_engine->postEncrypted("/mt/s", fields,
                            afterLogin ? BaseEngine::SignVariant::LoginSuccess
                                       : BaseEngine::SignVariant::LoginBefore,
                            m_context, outcome.completion(), outcome.failure(), fieldName);
    settle(outcome);

    QCOMPARE(outcome.completions, 1);
    QCOMPARE(outcome.reply.toObject().value("msg"), QJsonValue("好"));
    const RecordedRequest request = m_backend->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, "/mt/s");
    QVERIFY(request.header("content-type").startsWith("application/x-www-form-urlencoded"));
    QCOMPARE(request.envelopeField, fieldName);
    QVERIFY(request.envelopeDecrypted);
    QCOMPARE(request.fields, fields);
    QCOMPARE(request.signCheck, RecordedRequest::SignCheck::Valid);
    QCOMPARE(request.signVariant, afterLogin ? RecordedRequest::SignVariant::LoginSuccess
                                             : RecordedRequest::SignVariant::LoginBefore);
    if (afterLogin)
        QCOMPARE(request.signHeader.value("signMobile"), QJsonValue("13912345678"));
}

void TestBaseEngine::plainPostHasNoSignHeader() {
    m_backend->setReply("/primaryRigisterController/checkRequiredOptions",
                        BackendReply::json(QJsonObject{{"result", "success"}}));
    Outcome outcome;
    // A path outside /mt/ with no leading slash; empty fields give an empty body and no sign
    // header.
    m_engine->postSomethingTo("primaryRigisterController/checkRequiredOptions", {}, m_context,
                              outcome.completion(), outcome.failure());
    settle(outcome);
    QCOMPARE(outcome.completions, 1);
    const RecordedRequest request = m_backend->lastRequest();
    QCOMPARE(request.signCheck, RecordedRequest::SignCheck::Absent);
    QVERIFY(request.body.isEmpty());
}

void TestBaseEngine::statusRouting_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("completes");
    QTest::addColumn<QJsonValue>("reply");
    const QJsonValue undefined(QJsonValue::Undefined);
    // A "fail" result in a 200 still completes: only the status routes the reply.
    QTest::newRow("200 object") << 200 << QByteArray(R"({"result":"fail"})") << true
                                << QJsonValue(QJsonObject{{"result", "fail"}});
    QTest::newRow("201 list") << 201 << QByteArray("[1,2]") << true << QJsonValue(QJsonArray{1, 2});
    // A 2xx body that is not JSON, or is empty, completes with an undefined value rather than
    // failing.
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html>oops</html>") << true << undefined;
    QTest::newRow("200 empty") << 200 << QByteArray() << true << undefined;
    QTest::newRow("400") << 400 << QByteArray(R"({"result":"fail"})") << false << undefined;
    QTest::newRow("404") << 404 << QByteArray(R"({"result":"success"})") << false << undefined;
    QTest::newRow("500") << 500 << QByteArray(R"({"result":"success"})") << false << undefined;
    // 304 is not followed or treated as success; it is an HttpStatus error like any other non-2xx.
    QTest::newRow("304") << 304 << QByteArray() << false << undefined;
    // 600 lies outside the defined classes and still goes to the error callback with its code.
    QTest::newRow("600") << 600 << QByteArray("{}") << false << undefined;
}

void TestBaseEngine::statusRouting() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, completes);
    QFETCH(QJsonValue, reply);
    m_backend->setReply("/mt/x", BackendReply::raw(status, body, "application/json"));

    Outcome outcome;
    m_engine->postEncrypted("mt/x", {}, BaseEngine::SignVariant::LoginBefore, m_context, outcome.completion(),
                            outcome.failure());
    settle(outcome);
    QCOMPARE(outcome.completions, completes ? 1 : 0);
    if (completes) {
        QCOMPARE(outcome.reply, reply);
    } else {
        QCOMPARE(outcome.error.kind, NetworkError::Kind::HttpStatus);
        QCOMPARE(outcome.error.code, status);
    }
}

void TestBaseEngine::timeoutGivesOneError() {
    m_backend->setReply("/mt/slow", BackendReply::silence());
    // 150 ms of silence ends the request.
    m_engine->setTimeoutMs(150);
    Outcome outcome;
    m_engine->postEncrypted("/mt/slow", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                            outcome.completion(), outcome.failure());
    QTRY_COMPARE(outcome.calls(), 1);
    // Twice the time-out more, so a late second callback would show.
    QTest::qWait(300);
    QCOMPARE(outcome.errors, 1);
    QCOMPARE(outcome.completions, 0);
    QCOMPARE(outcome.error.kind, NetworkError::Kind::TimedOut);
    // The error code carries QNetworkReply's own time-out value.
    QCOMPARE(outcome.error.code, int(QNetworkReply::TimeoutError));
    // The request went out once: a time-out is not retried.
    QCOMPARE(m_backend->requestCount(), 1);
    QCOMPARE(m_engine->runningRequests(), 0);
}

void TestBaseEngine::slowReplyThatKeepsComingSucceeds() {
    // A byte every tenth of the time-out, for one and a half time-outs: no silence ever lasts long enough.
    const QJsonObject body{{"result", "ok"}};
    m_backend->setReply("/mt/trickle", BackendReply::json(body).trickled(40));
    m_engine->setTimeoutMs(400);
    // 15 bytes × 40 ms make about 600 ms, one and a half of the 400 ms time-out.
    QCOMPARE(BackendReply::json(body).body.size(), 15);
    Outcome outcome;
    m_engine->postEncrypted("/mt/trickle", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                            outcome.completion(), outcome.failure());
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls(), 1, 10000);
    QTest::qWait(100);
    QCOMPARE(outcome.completions, 1);
    QCOMPARE(outcome.errors, 0);
    QCOMPARE(outcome.reply.toObject(), body);
}

void TestBaseEngine::drippingReplyEndsAtTheDeadline() {
    // A byte every 40 ms keeps the time-out of silence from ever running out; the configured deadline ends
    // it.
    HostileHttpServer hostile(HostileHttpServer::dripping(40));
    QVERIFY(hostile.listen());
    AppConfig config = AppConfig::builtIn();
    // A deadline of 1 s; the 500 ms silence set below is never reached with a byte every 40 ms.
    config.requestDeadlineSeconds = 1;
    AppConfig::setCurrent(config);
    BaseEngine engine(hostile.hostWithPort(), m_monitor);
    engine.setTimeoutMs(500);
    // 1 s in config becomes 1000 ms.
    QCOMPARE(engine.deadlineMs(), 1000);
    QElapsedTimer elapsed;
    elapsed.start();
    Outcome outcome;
    engine.postEncrypted("/mt/s", {}, BaseEngine::SignVariant::LoginSuccess, m_context, outcome.completion(),
                         outcome.failure());
    settle(outcome);
    QCOMPARE(outcome.errors, 1);
    QCOMPARE(outcome.error.kind, NetworkError::Kind::TimedOut);
    // Ended by the deadline, not earlier.
    QVERIFY2(elapsed.elapsed() >= 1000, qPrintable(QString::number(elapsed.elapsed())));
    // A request ended at the deadline no longer counts as running.
    QCOMPARE(engine.runningRequests(), 0);
}

void TestBaseEngine::refusedConnectionGivesTransportError() {
    const QString host = m_backend->hostWithPort();
    delete m_backend; // nothing listens on that port any more
    m_backend = nullptr;
    // A monitor of its own, so this engine does not depend on the shared one.
    SettableReachability monitor;
    BaseEngine engine(host, &monitor);
    Outcome outcome;
    engine.postEncrypted("/mt/s", {}, BaseEngine::SignVariant::LoginBefore, m_context, outcome.completion(),
                         outcome.failure());
    settle(outcome);
    QCOMPARE(outcome.errors, 1);
    QCOMPARE(outcome.error.kind, NetworkError::Kind::Transport);
    // The error code keeps QNetworkReply's own reason.
    QCOMPARE(outcome.error.code, int(QNetworkReply::ConnectionRefusedError));
}

void TestBaseEngine::leadingSlashAddressesTheSameUrl() {
    m_backend->setReply("/mt/fillShopInfo", BackendReply::json(QJsonObject{{"result", "success"}}));
    Outcome withoutSlash;
    Outcome withSlash;
    m_engine->postEncrypted("mt/fillShopInfo", {}, BaseEngine::SignVariant::LoginBefore, m_context,
                            withoutSlash.completion(), withoutSlash.failure());
    m_engine->postEncrypted("/mt/fillShopInfo", {}, BaseEngine::SignVariant::LoginBefore, m_context,
                            withSlash.completion(), withSlash.failure());
    settle(withoutSlash);
    settle(withSlash);
    QCOMPARE(withoutSlash.completions + withSlash.completions, 2);
    // Both forms of the path reached the backend at the same URL.
    QCOMPARE(m_backend->requests("/mt/fillShopInfo").size(), 2);
}

void TestBaseEngine::multipartUpload() {
    QTemporaryDir folder;
    const QString path = folder.filePath("yyzz.png");
    // 200 KiB of i * 31 % 251 bytes, so a part that came back shifted or cut would not compare
    // equal.
    QByteArray image(200 * 1024, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 31 % 251);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    m_backend->setReply("/mt/fileUpload", BackendReply::json(QJsonObject{{"result", "success"}}));
    // A session cookie the back end set on an earlier reply goes with the upload too.
    BackendReply login = BackendReply::json(QJsonObject{{"result", "success"}});
    login.extraHeaders << qMakePair(QByteArray("Set-Cookie"), QByteArray("JSESSIONID=5e7a91c2; Path=/"));
    m_backend->setReply("/mt/mobileLogin", login);
    Outcome loggedIn;
    // The login goes first so the engine's cookie jar holds the session cookie before the upload.
    m_engine->postEncrypted("/mt/mobileLogin", {}, BaseEngine::SignVariant::LoginBefore, m_context,
                            loggedIn.completion(), loggedIn.failure());
    settle(loggedIn);

    Outcome outcome;
    qint64 lastSent = -1;
    qint64 lastTotal = -1;
    int progressCalls = 0;
    UploadOperation *upload =
        m_engine->postFile1To(m_backend->baseUrl() + "/mt/fileUpload", {{"fileName", ""}}, path,
                              "licenceFileName", m_context, outcome.completion(), outcome.failure());
    QVERIFY(upload);
    // Set after the call returns; no request goes out from inside postFile1To, so no progress is
    // missed.
    upload->setUploadProgressBlock([&](qint64 sent, qint64 total) {
        ++progressCalls;
        lastSent = sent;
        lastTotal = total;
    });
    settle(outcome);

    QCOMPARE(outcome.completions, 1);
    QCOMPARE(outcome.reply.toObject().value("result"), QJsonValue("success"));
    QVERIFY(progressCalls > 0);
    // The multipart total is more than the image because boundaries and part headers are added.
    QVERIFY(lastTotal > image.size());
    QCOMPARE(lastSent, lastTotal);

    const RecordedRequest request = m_backend->lastRequest();
    QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
    // Only the cookie's name and value go back; the Path attribute stays behind.
    QCOMPARE(request.header("cookie"), QByteArray("JSESSIONID=5e7a91c2"));
    QCOMPARE(request.signCheck, RecordedRequest::SignCheck::Absent);
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts.at(0).name, "fileName");
    QVERIFY(request.parts.at(0).fileName.isEmpty());
    QVERIFY(request.parts.at(0).data.isEmpty());
    QCOMPARE(request.parts.at(1).name, "licenceFileName");
    QCOMPARE(request.parts.at(1).fileName, "yyzz.png");
    QCOMPARE(request.parts.at(1).contentType, QByteArray("png"));
    QCOMPARE(request.parts.at(1).data, image);
}

void TestBaseEngine::missingUploadFileGivesOneError() {
    Outcome outcome;
    m_engine->postFile1To(m_backend->baseUrl() + "/mt/fileUpload", {}, "/nonexistent/yyzz.png",
                          "licenceFileName", m_context, outcome.completion(), outcome.failure());
    QCOMPARE(outcome.calls(), 0); // never from inside the call
    settle(outcome);
    // A file that cannot be opened is a Local error and nothing is sent.
    QCOMPARE(outcome.error.kind, NetworkError::Kind::Local);
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestBaseEngine::lateReplyAfterContextIsGoneRunsNothing() {
    // Both replies are held back 100 ms, so the context can be deleted while they are in flight.
    m_backend->setReply("/mt/s", BackendReply::json(QJsonObject{{"result", "success"}}).delayed(100));
    m_backend->setReply("/mt/e", BackendReply::raw(500, "").delayed(100));
    Outcome completes;
    Outcome fails;
    m_engine->postEncrypted("/mt/s", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                            completes.completion(), completes.failure());
    m_engine->postEncrypted("/mt/e", {}, BaseEngine::SignVariant::LoginSuccess, m_context, fails.completion(),
                            fails.failure());
    // Both requests have reached the backend, so they are running when the context goes.
    QTRY_COMPARE(m_backend->requestCount(), 2);
    delete m_context;
    m_context = nullptr;
    // The engine still winds both requests down and counts them off, but neither runs its
    // callback.
    QTRY_COMPARE(m_engine->runningRequests(), 0);
    QTest::qWait(50);
    QCOMPARE(completes.calls(), 0);
    QCOMPARE(fails.calls(), 0);
}

void TestBaseEngine::cellularLimitsRunningRequests() {
    // 8 at once by default; on cellular the limit falls to 2.
    QCOMPARE(m_engine->maxConcurrentRequests(), 8);
    m_monitor->setStatus(Reachability::ViaWWAN);
    // Polled, because the new status reaches the engine through the event loop.
    QTRY_COMPARE(m_engine->maxConcurrentRequests(), 2);

    m_backend->setReply("/mt/hold", BackendReply::silence());
    m_engine->setTimeoutMs(60000);
    // Sized before posting and never resized, so each callback's captured Outcome stays where it
    // is.
    QList<Outcome> outcomes(5);
    for (Outcome &outcome : outcomes)
        m_engine->postEncrypted("/mt/hold", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                                outcome.completion(), outcome.failure());
    QTRY_COMPARE(m_backend->requestCount(), 2);
    // 100 ms more without a third request shows the other three are held in the queue.
    QTest::qWait(100);
    QCOMPARE(m_backend->requestCount(), 2);
    QCOMPARE(m_engine->runningRequests(), 2);
    QCOMPARE(m_engine->queuedRequests(), 3);

    // Back on Wi-Fi the queue may run more at once.
    m_monitor->setStatus(Reachability::ViaWiFi);
    // Once on Wi-Fi the limit rises and the three queued requests go out.
    QTRY_COMPARE(m_backend->requestCount(), 5);
}

// A screen that is left cancels what it waits for, running or queued, its own widgets' requests included;
// another screen's request goes on.
void TestBaseEngine::cancelledRequestsOfAScreenCallNothing() {
    m_monitor->setStatus(Reachability::ViaWWAN); // two at once: the third waits in the queue
    QTRY_COMPARE(m_engine->maxConcurrentRequests(), 2);
    m_backend->setReply("/mt/hold", BackendReply::json(QJsonObject{{"result", "success"}}).delayed(300));
    m_engine->setTimeoutMs(60000);
    QObject screen;
    // A child of the screen: cancelling the screen also cancels requests bound to it.
    auto *list = new QObject(&screen);
    Outcome own, ofItsList, queued, other;
    // The first two posts take both slots; the screen's third and the other context's fourth wait
    // in the queue.
    m_engine->postEncrypted("/mt/hold", {}, BaseEngine::SignVariant::LoginSuccess, &screen, own.completion(),
                            own.failure());
    m_engine->postEncrypted("/mt/hold", {}, BaseEngine::SignVariant::LoginSuccess, list,
                            ofItsList.completion(), ofItsList.failure());
    m_engine->postEncrypted("/mt/hold", {}, BaseEngine::SignVariant::LoginSuccess, &screen,
                            queued.completion(), queued.failure());
    m_engine->postEncrypted("/mt/hold", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                            other.completion(), other.failure());
    QTRY_COMPARE(m_backend->requestCount(), 2);
    QCOMPARE(m_engine->queuedRequests(), 2);

    m_engine->cancelRequests(&screen);
    // The queue is empty at once: the screen's queued request is dropped, and the two cancelled
    // ones free their slots, so the other context's request starts.
    QCOMPARE(m_engine->queuedRequests(), 0);
    settle(other);
    QCOMPARE(other.completions, 1);
    QTest::qWait(350);
    QCOMPARE(own.calls() + ofItsList.calls() + queued.calls(), 0);
    QCOMPARE(m_engine->runningRequests(), 0);
    // 3 = the two that ran before the cancel plus the other context's.
    QCOMPARE(m_backend->requestCount(), 3); // the queued one never went out
}

// Qt 6.4 can emit finished a second time for a reply it aborted. Counting that end again let the number of
// running requests fall below zero, and the concurrency limit crept up with every such cancel.
void TestBaseEngine::aRequestEndsOnceWhenItsReplyFinishesTwice_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("cancelled while it runs") << true;
    QTest::newRow("answered") << false;
}

void TestBaseEngine::aRequestEndsOnceWhenItsReplyFinishesTwice() {
    QFETCH(bool, cancelled);
    m_monitor->setStatus(Reachability::ViaWWAN);
    QTRY_COMPARE(m_engine->maxConcurrentRequests(), 2);
    m_engine->setTimeoutMs(60000);
    m_backend->setReply("/mt/hold", BackendReply::json(QJsonObject{{"result", "success"}}).delayed(300));
    QObject screen;
    Outcome outcome;
    m_engine->postEncrypted("/mt/hold", {}, BaseEngine::SignVariant::LoginSuccess, &screen,
                            outcome.completion(), outcome.failure());
    // The engine is the parent of its replies, and this is the only request, so findChild gets its
    // reply.
    QPointer<QNetworkReply> reply = m_engine->findChild<QNetworkReply *>();
    QVERIFY(reply);
    if (cancelled) {
        QTRY_COMPARE(m_backend->requestCount(), 1);
        m_engine->cancelRequests(&screen);
        QVERIFY(reply);
        // A second finished, sent by hand for a reply the engine has already cancelled.
        emit reply->finished();
    } else {
        // Re-emits finished once from inside the first, so one answered reply ends twice; being
        // single-shot, the re-emission does not set off itself again.
        connect(
            reply, &QNetworkReply::finished, reply, [reply] { emit reply->finished(); },
            Qt::SingleShotConnection);
        settle(outcome);
    }
    QCOMPARE(outcome.calls(), cancelled ? 0 : 1);
    QCOMPARE(m_engine->runningRequests(), 0);

    // The limit still holds: of three requests two run and one waits.
    Outcome later[3];
    for (Outcome &each : later)
        m_engine->postEncrypted("/mt/hold", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                                each.completion(), each.failure());
    // If either end had been counted twice the running count would have gone below zero and all
    // three would run now; two running and one queued shows the limit of 2 held.
    QCOMPARE(m_engine->runningRequests(), 2);
    QCOMPARE(m_engine->queuedRequests(), 1);
    for (Outcome &each : later)
        QTRY_COMPARE(each.completions, 1);
    QCOMPARE(m_engine->runningRequests(), 0);
    // The late second finished did not call back a cancelled request, nor a second time for an
    // answered one.
    QCOMPARE(outcome.calls(), cancelled ? 0 : 1);
}

// A screen waits for a change bound to it or to its widgets, queued or running, until its reply is handled
// or it is cancelled; reads and other screens' changes are nothing it waits for. An upload is a change.
void TestBaseEngine::aScreenWaitsForTheChangesItSent() {
    m_monitor->setStatus(Reachability::ViaWWAN); // two at once: the change waits in the queue first
    QTRY_COMPARE(m_engine->maxConcurrentRequests(), 2);
    m_engine->setTimeoutMs(60000);
    // Both paths are held back 200 ms, so the requests stay in flight while they are checked.
    m_backend->setReply("/mt/read", BackendReply::json(QJsonObject{{"result", "success"}}).delayed(200));
    m_backend->setReply("/mt/change", BackendReply::json(QJsonObject{{"result", "success"}}).delayed(200));
    QObject screen;
    auto *form = new QObject(&screen);
    QObject otherScreen;
    Outcome firstRead, secondRead, change, othersChange;
    m_engine->postEncrypted("/mt/read", {}, BaseEngine::SignVariant::LoginSuccess, &screen,
                            firstRead.completion(), firstRead.failure());
    // A read bound to the form, a child of the screen; reads never make a screen wait.
    m_engine->postEncrypted("/mt/read", {}, BaseEngine::SignVariant::LoginSuccess, BaseEngine::Effect::Reads,
                            form, secondRead.completion(), secondRead.failure());
    QVERIFY(!m_engine->hasChangesPending(&screen));
    m_engine->postEncrypted("/mt/change", {{"integral", "150"}}, BaseEngine::SignVariant::LoginSuccess,
                            BaseEngine::Effect::Changes, form, change.completion(), change.failure());
    // Both slots are taken by the reads, so the change waits in the queue, where it already counts
    // as pending.
    QCOMPARE(m_engine->queuedRequests(), 1);
    // Pending through the screen that is the form's parent as well as through the form; not for
    // another screen or for nullptr.
    QVERIFY(m_engine->hasChangesPending(&screen));
    QVERIFY(m_engine->hasChangesPending(form));
    QVERIFY(!m_engine->hasChangesPending(&otherScreen));
    QVERIFY(!m_engine->hasChangesPending(nullptr));

    QTRY_COMPARE(m_backend->requests("/mt/change").size(), 1);
    // Still pending once it has gone out, until its reply is handled.
    QVERIFY(m_engine->hasChangesPending(&screen));
    settle(change);
    QCOMPARE(change.completions, 1);
    // Cleared once its callback has run.
    QVERIFY(!m_engine->hasChangesPending(&screen));

    m_engine->postEncrypted("/mt/change", {}, BaseEngine::SignVariant::LoginSuccess,
                            BaseEngine::Effect::Changes, &otherScreen, othersChange.completion(),
                            othersChange.failure());
    QTemporaryDir folder;
    const QString path = folder.filePath("yyzz.png");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'x'));
    }
    m_backend->setReply("/mt/fileUpload",
                        BackendReply::json(QJsonObject{{"result", "success"}}).delayed(200));
    Outcome upload;
    // An upload bound to the form counts as a change of the screen.
    m_engine->postFile1To(m_backend->baseUrl() + "/mt/fileUpload", {}, path, "licenceFileName", form,
                          upload.completion(), upload.failure());
    QVERIFY(m_engine->hasChangesPending(&screen));
    m_engine->cancelRequests(&screen);
    // Cancelling the screen clears its pending changes, the upload included; the other screen's
    // change goes on.
    QVERIFY(!m_engine->hasChangesPending(&screen));
    QVERIFY(m_engine->hasChangesPending(&otherScreen));
    settle(othersChange);
    QVERIFY(!m_engine->hasChangesPending(&otherScreen));
}

void TestBaseEngine::requestsGoOutWhileOffline() {
    m_monitor->setStatus(Reachability::NotReachable);
    // Lets the NotReachable status reach the engine before posting; it does not hold the request.
    QTest::qWait(10);
    m_backend->setReply("/mt/s", BackendReply::json(QJsonObject{{"result", "success"}}));
    Outcome outcome;
    m_engine->postEncrypted("/mt/s", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                            outcome.completion(), outcome.failure());
    settle(outcome);
    QCOMPARE(outcome.completions, 1);
}

void TestBaseEngine::brokenReplyGoesToErrorCallback_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("announced");
    QTest::addColumn<bool>("reset");
    const QByteArray prefix = R"({"result":"success","msg":"5"})";
    // The body stops before the 200 bytes announced, then the connection closes.
    QTest::newRow("closed before Content-Length") << QByteArray(R"({"result":"succ)") << 200 << false;
    // 30 bytes of valid JSON against 400 announced: it parses, yet it is an error, not a
    // completion.
    QTest::newRow("valid JSON, then closed") << prefix << 400 << false;
    QTest::newRow("valid JSON, then reset") << prefix << 400 << true;
    // Only the head, announcing 50 bytes, then a reset.
    QTest::newRow("head only, then reset") << QByteArray() << 50 << true;
}

void TestBaseEngine::brokenReplyGoesToErrorCallback() {
    QFETCH(QByteArray, body);
    QFETCH(int, announced);
    QFETCH(bool, reset);
    HostileHttpServer server(HostileHttpServer::truncated(body, announced, reset));
    QVERIFY(server.listen());
    BaseEngine engine(server.hostWithPort(), m_monitor);
    Outcome outcome;
    engine.postEncrypted("/mt/mobileLogin", {}, BaseEngine::SignVariant::LoginBefore, m_context,
                         outcome.completion(), outcome.failure());
    settle(outcome);
    QCOMPARE(outcome.completions, 0);
    QCOMPARE(outcome.error.kind, NetworkError::Kind::Transport);
    // Each case carries a non-zero transport code.
    QVERIFY(outcome.error.code != 0);
}

void TestBaseEngine::oversizedReplyIsAbandoned_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("chunked body that never ends") << "endless";
    QTest::newRow("announced longer than the limit") << "announced";
    QTest::newRow("announced far past the limit, then silence") << "announced only";
    QTest::newRow("deflate that unpacks past the limit") << "deflate";
    QTest::newRow("gzip that unpacks past the limit") << "gzip";
    QTest::newRow("endless gzip, a flushed mebibyte of zeros per chunk") << "endless gzip";
}

void TestBaseEngine::oversizedReplyIsAbandoned() {
    QFETCH(QString, kind);
    constexpr qint64 limit = 1024 * 1024;
    // 8 MiB of the character '0', which compresses small and inflates to 8 times the limit.
    const QByteArray zeros(8 * limit, '0');
    const QByteArray packed = qCompress(zeros, 9).mid(4); // a zlib stream, as "deflate" carries it
    HostileHttpServer::Script script =
        kind == "endless"     ? HostileHttpServer::endlessChunks()
        : kind == "announced" ? HostileHttpServer::complete("", QByteArray(2 * limit, ' '))
        : kind == "announced only"
            ? HostileHttpServer::announced(300'000'000, "{\"result\":", "application/json")
        : kind == "gzip"
            ? HostileHttpServer::complete("Content-Encoding: gzip\r\n", HostileHttpServer::gzip(zeros))
        : kind == "endless gzip" ? HostileHttpServer::endlessGzip()
                                 : HostileHttpServer::complete("Content-Encoding: deflate\r\n", packed);
    HostileHttpServer hostile(script);
    QVERIFY(hostile.listen());
    BaseEngine engine(hostile.hostWithPort(), m_monitor);
    engine.setMaxReplyBytes(limit);
    // 20 s, longer than the 15 s wait below, so no row can pass through the time-out.
    engine.setTimeoutMs(20000);
    Outcome outcome;
    engine.postEncrypted("/mt/r", {}, BaseEngine::SignVariant::LoginSuccess, m_context, outcome.completion(),
                         outcome.failure());
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls(), 1, 15000);
    QCOMPARE(outcome.completions, 0);
    QCOMPARE(outcome.error.kind, NetworkError::Kind::ReplyTooLarge);
    // Polled: the request may be counted off after the callback.
    QTRY_COMPARE(engine.runningRequests(), 0);
}

// A chunked reply sent as fast as the connection takes it: what the process reads off the network and the
// memory it peaks at stay near the cap (Qt's network thread read hundreds of megabytes past it), and the
// error is the reply's size, not a time-out.
void TestBaseEngine::chunkFloodIsReadNoFurtherThanTheCap() {
    // A 16 MiB cap.
    constexpr qint64 cap = 16 * 1024 * 1024;
    HostileHttpServer hostile(HostileHttpServer::chunkFlood());
    QVERIFY(hostile.listen());
    BaseEngine engine(hostile.hostWithPort(), m_monitor);
    engine.setMaxReplyBytes(cap);
    // False where clear_refs cannot be written; the peak check below is then skipped.
    const bool peakReset = resetPeakResidentBytes();
    const qint64 residentBefore = statusBytes("VmRSS:");
    const qint64 readBefore = bytesReadSoFar();
    Outcome outcome;
    engine.postEncrypted("/mt/getSellerInfo", {}, BaseEngine::SignVariant::LoginSuccess, m_context,
                         outcome.completion(), outcome.failure());
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls(), 1, 60000);
    const qint64 read = bytesReadSoFar() - readBefore;
    // The peak was reset to what was resident before, so this is the most the request added.
    const qint64 peakGrowth = statusBytes("VmHWM:") - residentBefore;
    qInfo("read %lld bytes, peak memory %lld bytes above where it was", read, peakGrowth);
    QCOMPARE(outcome.error.kind, NetworkError::Kind::ReplyTooLarge);
    // The bytes read may pass the cap by at most 1 MiB.
    QVERIFY2(read < cap + 1024 * 1024, qPrintable(QString::number(read)));
#if !UNDER_ADDRESS_SANITIZER
    if (peakReset)
        QVERIFY2(peakGrowth < cap + 8 * 1024 * 1024, qPrintable(QString::number(peakGrowth)));
#endif
    // The engine closed the connection rather than reading on.
    QTRY_COMPARE(hostile.closedConnections(), 1);
}

void TestBaseEngine::compressedReplyWithinLimitCompletes() {
    const QByteArray json = R"({"result":"success","obj":")" + QByteArray(200 * 1024, 'x') + R"("})";
    HostileHttpServer hostile(
        HostileHttpServer::complete("Content-Encoding: deflate\r\n", qCompress(json, 9).mid(4)));
    QVERIFY(hostile.listen());
    BaseEngine engine(hostile.hostWithPort(), m_monitor);
    // The limit is exactly the inflated JSON's size; a reply at the limit still completes.
    engine.setMaxReplyBytes(json.size());
    Outcome outcome;
    engine.postEncrypted("/mt/r", {}, BaseEngine::SignVariant::LoginSuccess, m_context, outcome.completion(),
                         outcome.failure());
    settle(outcome);
    QCOMPARE(outcome.completions, 1);
    QCOMPARE(outcome.reply.toObject().value("obj").toString().size(), 200 * 1024);
}

void TestBaseEngine::compressedReplyIsWholeOrAnError_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("gzip cut at half, with an honest length") << "half";
    QTest::newRow("gzip without its trailer") << "no trailer";
    QTest::newRow("gzip in two members") << "two members";
}

// A compressed reply is the completion's only when its stream ended; one cut short is an error, never the
// undefined value a prefix parses to.
void TestBaseEngine::compressedReplyIsWholeOrAnError() {
    QFETCH(QString, damage);
    const QByteArray json = R"({"result":"success","obj":")" + QByteArray(100'000, 'x') + R"("})";
    QByteArray wire = HostileHttpServer::gzip(json);
    if (damage == "half")
        wire.truncate(wire.size() / 2);
    else if (damage == "no trailer")
        wire.chop(8);
    else
        wire = HostileHttpServer::gzip(json.left(60'000)) + HostileHttpServer::gzip(json.mid(60'000));
    HostileHttpServer hostile(HostileHttpServer::complete("Content-Encoding: gzip\r\n", wire));
    QVERIFY(hostile.listen());
    BaseEngine engine(hostile.hostWithPort(), m_monitor);
    Outcome outcome;
    engine.postEncrypted("/mt/r", {}, BaseEngine::SignVariant::LoginSuccess, m_context, outcome.completion(),
                         outcome.failure());
    settle(outcome);
    if (damage == "two members") {
        QCOMPARE(outcome.completions, 1);
        QCOMPARE(outcome.reply.toObject().value("obj").toString().size(), 100'000);
    } else {
        QCOMPARE(outcome.errors, 1);
        QCOMPARE(outcome.error.kind, NetworkError::Kind::Transport);
        // A stream cut short is reported as ProtocolFailure.
        QCOMPARE(outcome.error.code, int(QNetworkReply::ProtocolFailure));
    }
}

void TestBaseEngine::longReplyIsReadOffTheMainThread_data() {
    QTest::addColumn<BaseEngine::ReplyForm>("form");
    QTest::addColumn<bool>("cancelled"); // the screen is left while the body is read
    QTest::newRow("json") << BaseEngine::ReplyForm::Json << false;
    QTest::newRow("text") << BaseEngine::ReplyForm::Text << false;
    QTest::newRow("json, cancelled") << BaseEngine::ReplyForm::Json << true;
}

void TestBaseEngine::longReplyIsReadOffTheMainThread() {
    QFETCH(BaseEngine::ReplyForm, form);
    QFETCH(bool, cancelled);
    QJsonArray codes;
    // 60,000 entries make a body of at least ParseOffThreadBytes, which the check below confirms.
    for (int i = 0; i < 60000; ++i)
        codes.append(QJsonObject{{"barCode", QString::number(i)}, {"msg", "积分成功"}});
    const QByteArray body =
        QJsonDocument(QJsonObject{{"result", "success"}, {"obj", QJsonObject{{"codes", codes}}}}).toJson();
    QVERIFY(body.size() >= BaseEngine::ParseOffThreadBytes);
    m_backend->setReply("/mt/r", FakeBackend::Reply::raw(200, body, "application/json"));
    Outcome outcome;
    m_engine->postSomethingTo("/mt/r", {}, m_context, outcome.completion(), outcome.failure(), form);
    // The only request, so findChild gets its reply.
    auto *reply = m_engine->findChild<QNetworkReply *>();
    QVERIFY(reply);
    bool replied = false;
    // Connected with m_context as receiver, so the flag is set when the network part finishes,
    // before any callback.
    connect(reply, &QNetworkReply::finished, m_context, [&replied] { replied = true; });
    QVERIFY(QTest::qWaitFor([&replied] { return replied; }, 10000));
    // The reply is in; its body is still being read on another thread, and it counts as running until its
    // callback has run.
    QCOMPARE(outcome.calls(), 0);
    QCOMPARE(m_engine->runningRequests(), 1);
    if (cancelled) {
        // Cancelled while its body is still being parsed off the main thread.
        m_engine->cancelRequests(m_context);
        // A later request's callback runs only once the cancelled body has been read.
        m_backend->setReply("/mt/later", BackendReply::json(QJsonObject{{"result", "success"}}));
        Outcome later;
        QObject otherScreen;
        // Bound to another screen, so the cancel does not reach it; its callback runs only after
        // the cancelled body has been read.
        m_engine->postSomethingTo("/mt/later", {}, &otherScreen, later.completion(), later.failure());
        settle(later);
        QCOMPARE(outcome.calls(), 0);
        QCOMPARE(m_engine->runningRequests(), 0);
        return;
    }
    settle(outcome);
    QCOMPARE(m_engine->runningRequests(), 0);
    QCOMPARE(outcome.completions, 1);
    // The expected value is worked out from the same body by replyValue.
    QCOMPARE(outcome.reply, BaseEngine::replyValue(body, form));
}

void TestBaseEngine::callbacksRunInTheOrderRepliesFinished_data() {
    QTest::addColumn<int>("shortStatus");
    QTest::newRow("a short reply") << 200;
    QTest::newRow("a short failure") << 500;
}

// A long reply is still being read on a pool thread when a later, short one finishes: the short one's
// callback waits, and the callbacks run in the order the replies finished.
void TestBaseEngine::callbacksRunInTheOrderRepliesFinished() {
    QFETCH(int, shortStatus);
    const QByteArray longBody =
        R"({"result":"success","obj":")" + QByteArray(BaseEngine::ParseOffThreadBytes, 'x') + R"("})";
    m_backend->setReply("/mt/long", BackendReply::raw(200, longBody, "application/json"));
    m_backend->setReply("/mt/short",
                        BackendReply::raw(shortStatus, R"({"result":"success"})", "application/json"));
    // Every pool thread is held, so the long body waits to be read for as long as the test needs.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    auto gate = std::make_shared<QSemaphore>();
    // Each task blocks on the semaphore, so every pool thread is taken and the long body's parse
    // cannot start.
    for (int i = 0; i < threads; ++i)
        pool->start([gate] { gate->acquire(); });
    bool released = false;
    const auto release = [&] {
        // std::exchange makes this run once: the explicit release and the scope guard may both
        // call it, and only the first releases one permit per thread.
        if (!std::exchange(released, true))
            gate->release(threads);
    };
    // No thread of the pool is left held (or waking) once the test is over.
    auto cleanup = qScopeGuard([&] {
        // Also runs when a failed QVERIFY returns early, so no pool thread stays blocked.
        release();
        pool->waitForDone();
    });

    QStringList order;
    const auto post = [&](const QString &path) {
        m_engine->postSomethingTo(
            path, {}, m_context, [&order, path](const QJsonValue &) { order << path; },
            [&order, path](const NetworkError &) { order << path + " failed"; });
        const QList<QNetworkReply *> replies = m_engine->findChildren<QNetworkReply *>();
        // The reply just created is taken to be the last child found; value() gives null if there
        // are none.
        auto *reply = replies.value(replies.size() - 1);
        bool finished = false;
        connect(reply, &QNetworkReply::finished, m_context, [&finished] { finished = true; });
        // Returns whether the reply finished on the network within 10 s.
        return QTest::qWaitFor([&finished] { return finished; }, 10000);
    };
    QVERIFY(post("/mt/long"));
    QVERIFY(post("/mt/short"));
    // Neither callback has run: the long body waits for a pool thread and the short one waits
    // behind it.
    QCOMPARE(order, QStringList());
    QCOMPARE(m_engine->runningRequests(), 2);

    release();
    const QString shortOutcome = shortStatus == 200 ? "/mt/short" : "/mt/short failed";
    // The long reply's callback comes first whatever the short one's status.
    QTRY_COMPARE(order, QStringList({"/mt/long", shortOutcome}));
    QCOMPARE(m_engine->runningRequests(), 0);
}

void TestBaseEngine::replyAtTheCap_data() {
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<int>("over"); // bytes past the cap
    QTest::newRow("exactly the cap") << false << 0;
    QTest::newRow("one byte over the cap") << false << 1;
    QTest::newRow("gzip, exactly the cap inflated") << true << 0;
    QTest::newRow("gzip, one byte over the cap inflated") << true << 1;
}

void TestBaseEngine::replyAtTheCap() {
    QFETCH(bool, gzip);
    QFETCH(int, over);
    // A cap of 512 KiB.
    constexpr qint64 cap = 512 * 1024;
    const QByteArray json = R"({"result":"success","msg":"已收到"})";
    // Padded with spaces to cap + over bytes: 524,288 for exactly the cap. Trailing spaces leave
    // the JSON valid, and the Chinese text counts in UTF-8 bytes.
    const QByteArray body = json + QByteArray(cap + over - json.size(), ' ');
    HostileHttpServer hostile(
        gzip ? HostileHttpServer::complete("Content-Encoding: gzip\r\n", HostileHttpServer::gzip(body))
             : HostileHttpServer::complete("Content-Type: application/json\r\n", body));
    QVERIFY(hostile.listen());
    BaseEngine engine(hostile.hostWithPort(), m_monitor);
    engine.setMaxReplyBytes(cap);
    Outcome outcome;
    engine.postEncrypted("/mt/r", {}, BaseEngine::SignVariant::LoginSuccess, m_context, outcome.completion(),
                         outcome.failure());
    settle(outcome);
    if (over) {
        QCOMPARE(outcome.error.kind, NetworkError::Kind::ReplyTooLarge);
    } else {
        QCOMPARE(outcome.completions, 1);
        QCOMPARE(outcome.reply.toObject().value("msg"), QJsonValue("已收到"));
    }
}

// A licence photo on a slow uplink. The server takes the upload in at its pace, for longer than the
// deadline: the deadline counts from the last byte out, so the upload succeeds. A body the system takes at
// once still drains to a server that reads it slowly, unseen: the time-out of silence waits for the answer.
// A server that answers at once, reading nothing of the body, is answered. A server that stops taking the
// body in ends it at the time-out of silence, as timed out.
void TestBaseEngine::uploadOnASlowLink_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<qint64>("readRate");
    QTest::addColumn<qint64>("bodyBytes");
    // 16 MB at 12 MB/s takes over a second, longer than the 1000 ms deadline.
    QTest::newRow("a server that reads 12 MB/s, 16 MB in more than the deadline")
        << "reads" << qint64(12'000'000) << qint64(16'000'000);
    // A 1 MB body at 1 MB/s takes about a second, longer than the 300 ms silence.
    QTest::newRow("a server still reading a body the system took at once, for longer than the silence")
        << "drains" << qint64(1'000'000) << qint64(1'000'000);
    // -1 together with answerBeforeTheBody(): the answer goes out before any of the body is read.
    QTest::newRow("a server that answers at once and reads nothing")
        << "answers first" << qint64(-1) << qint64(16'000'000);
    // 0: the server stops taking the body in.
    QTest::newRow("a server that stops reading") << "stops" << qint64(0) << qint64(16'000'000);
}

void TestBaseEngine::uploadOnASlowLink() {
    QFETCH(QString, server);
    QFETCH(qint64, readRate);
    QFETCH(qint64, bodyBytes);
    QTemporaryDir folder;
    const QString path = folder.filePath("yyzz.png");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Uninitialized, then every byte is written by the loop below.
        QByteArray photo(bodyBytes, Qt::Uninitialized);
        for (qsizetype i = 0; i < photo.size(); ++i)
            photo[i] = char(i * 31 % 251);
        file.write(photo);
    }
    HostileHttpServer hostile(HostileHttpServer::complete(
        "Content-Type: application/json\r\n", R"({"result":"success","msg":"/upload/yyzz.png"})"));
    hostile.setReadRate(readRate);
    if (server == "answers first")
        hostile.answerBeforeTheBody();
    QVERIFY(hostile.listen());
    BaseEngine engine(hostile.hostWithPort(), m_monitor);
    // Without a deadline only the time-out of silence ends the upload whose server stops reading.
    engine.setDeadlineMs(server == "stops" ? 0 : 1000);
    // 1000 ms of silence while the server reads; 300 ms for the rows built to outlast it.
    engine.setTimeoutMs(server == "reads" ? 1000 : 300);
    QElapsedTimer elapsed;
    elapsed.start();
    Outcome outcome;
    qint64 lastSent = 0;
    qint64 total = 0;
    // -1 until progress first reports the whole body sent.
    qint64 receivedWhenAllWasOut = -1;
    UploadOperation *upload =
        engine.postFile1To("http://" + hostile.hostWithPort() + "/mt/fileUpload", {{"fileName", ""}}, path,
                           "licenceFileName", m_context, outcome.completion(), outcome.failure());
    upload->setUploadProgressBlock([&](qint64 sent, qint64 of) {
        lastSent = sent;
        total = of;
        if (sent == of && receivedWhenAllWasOut < 0)
            receivedWhenAllWasOut = hostile.bytesReceived();
    });
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls(), 1, 60000);
    qInfo("called back after %lld ms", elapsed.elapsed());
    if (server == "stops") {
        QCOMPARE(outcome.error.kind, NetworkError::Kind::TimedOut);
        // The client never got the whole body out.
        QVERIFY(lastSent < bodyBytes);
        return;
    }
    QCOMPARE(outcome.completions, 1);
    QCOMPARE(outcome.reply.toObject().value("msg"), QJsonValue("/upload/yyzz.png"));
    if (server == "reads")
        QVERIFY2(elapsed.elapsed() > 1000, "the server read too fast to show anything");
    if (server == "drains")
        QVERIFY2(receivedWhenAllWasOut >= 0 && receivedWhenAllWasOut < total,
                 "the system did not take the body at once: nothing to show");
    if (server == "answers first")
        QVERIFY(hostile.bytesReceived() < bodyBytes / 2);
}

void TestBaseEngine::redirectStaysWithinOrigin_data() {
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<int>("status");
    QTest::newRow("307 to the same origin is followed") << true << 307;
    QTest::newRow("307 to another origin") << false << 307;
    QTest::newRow("308 to another origin") << false << 308;
    QTest::newRow("302 to another origin") << false << 302;
}

void TestBaseEngine::redirectStaysWithinOrigin() {
    QFETCH(bool, sameOrigin);
    QFETCH(int, status);
    FakeBackend elsewhere;
    QVERIFY(elsewhere.listen());
    // Answers every request with success, so a followed cross-origin redirect would complete.
    elsewhere.setFallbackHandler([](const RecordedRequest &) {
        return BackendReply::json(QJsonObject{{"result", "success"}});
    });
    // Either the same backend or the other server, at the same path.
    const QString target = (sameOrigin ? m_backend->baseUrl() : elsewhere.baseUrl()) + "/mt/moved";
    BackendReply redirect = BackendReply::raw(status, "");
    redirect.extraHeaders << qMakePair(QByteArray("Location"), target.toUtf8());
    m_backend->setReply("/mt/s", redirect);
    m_backend->setReply("/mt/moved", BackendReply::json(QJsonObject{{"result", "success"}}));

    Outcome outcome;
    m_engine->postEncrypted("/mt/s", QJsonObject{{"userId", "77"}}, BaseEngine::SignVariant::LoginSuccess,
                            m_context, outcome.completion(), outcome.failure());
    settle(outcome);
    // In every row, nothing reached the other server.
    QCOMPARE(elsewhere.requestCount(), 0);
    if (sameOrigin) {
        QCOMPARE(outcome.completions, 1);
        const RecordedRequest moved = m_backend->lastRequest();
        QCOMPARE(moved.path, "/mt/moved");
        // The request that followed the redirect still carried a valid sign header.
        QCOMPARE(moved.signCheck, RecordedRequest::SignCheck::Valid);
    } else {
        QCOMPARE(outcome.errors, 1);
        // A redirect to another origin ends as a Transport error.
        QCOMPARE(outcome.error.kind, NetworkError::Kind::Transport);
    }
}

// QCoreApplication gives the event loop the network and the thread pool need.
QTEST_GUILESS_MAIN(TestBaseEngine)
#include "tst_baseengine.moc"
