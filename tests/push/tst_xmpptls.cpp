/*
 * Tests STARTTLS on XmppStream against a prosody that uses a self-signed certificate made with
 * openssl for the server's domain and also serves a second domain, other.test. Every stream from
 * makeStream is given a list of trusted CA files and signs in with the password as soon as it is
 * connected. The tests check that the handshake fails with "tls-failed" when the list is empty or
 * the JID's domain is not the certificate's name. They also check that it succeeds when the
 * certificate is trusted, and that resident memory stays bounded over thirty repeated sessions.
 * cleanupTestCase turns TLS back off in the shared AppConfig.
 */
#include "core/AppConfig.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/Prosody.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#if defined(__SANITIZE_ADDRESS__)
// Set when the build uses AddressSanitizer, detected through GCC's macro or Clang's __has_feature;
// 0 otherwise.
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef UNDER_ADDRESS_SANITIZER
#define UNDER_ADDRESS_SANITIZER 0
#endif

namespace {

// Reads the second field of /proc/self/statm, the resident set in pages, and multiplies by 4096,
// assuming 4 KiB pages; returns -1 when the file cannot be opened.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

const QString Password = QStringLiteral("123456");
const QString Phone = QStringLiteral("13800000003");

} // namespace

// STARTTLS against a prosody whose certificate is self-signed for the XMPP domain: refused unless
// that certificate is one of the trusted CAs.
class TestXmppTls : public QObject {
    Q_OBJECT

private:
    // The temporary directory holds the certificate and key and deletes them when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    Prosody m_server;
    // Path of the generated certificate, used both as the server's certificate and as the CA file
    // that clients trust.
    QString m_certificate;

    // An empty list trusts none of the given files; the stream signs in on "connected" in the same
    // way as the login.
    std::unique_ptr<XmppStream> makeStream(const QStringList &caFiles) {
        auto stream = std::make_unique<XmppStream>();
        stream->setHostName(m_server.host());
        stream->setHostPort(m_server.port());
        stream->setMyJID(Phone, m_server.domain(), QStringLiteral("tls"));
        stream->setCaCertificateFiles(caFiles);
        XmppStream *raw = stream.get();
        connect(raw, &XmppStream::connected, raw, [raw] { raw->authenticateWithPassword(Password); });
        return stream;
    }

private slots:
    void initTestCase() {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is needed to make a test certificate");
        m_certificate = m_dir.filePath(QStringLiteral("server.crt"));
        const QString key = m_dir.filePath(QStringLiteral("server.key"));
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        // A self-signed RSA certificate with no password on the key, valid two days, with the
        // server domain as both common name and subjectAltName, so hostname checks pass for that
        // domain only.
        make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                             "/CN=" + m_server.domain(), "-addext", "subjectAltName=DNS:" + m_server.domain(),
                             "-keyout", key, "-out", m_certificate});
        QVERIFY(make.waitForFinished(30000));
        QVERIFY2(make.exitCode() == 0, make.readAll().constData());

        AppConfig config = AppConfig::current();
        config.xmppTls = true;
        AppConfig::setCurrent(config);
        m_server.setTlsCertificate(m_certificate, key);
        // other.test is served with the same certificate, whose names do not include it;
        // certificateForAnotherNameIsRefused relies on this.
        m_server.setExtraDomains({QStringLiteral("other.test")});
        VENORA_START_PROSODY(m_server);
        QVERIFY2(m_server.registerAccount(Phone, Password), qPrintable(m_server.errorString()));
    }

    void cleanupTestCase() {
        AppConfig config = AppConfig::current();
        config.xmppTls = false;
        AppConfig::setCurrent(config);
    }

    void untrustedCertificateIsRefused() {
        // No CA files: the self-signed certificate cannot be verified, so the handshake fails
        // before "connected".
        auto stream = makeStream({});
        QSignalSpy connected(stream.get(), &XmppStream::connected);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        QVERIFY(stream->connectToServer());
        QVERIFY(disconnected.wait(10000));
        QCOMPARE(disconnected[0][0].toString(), QStringLiteral("tls-failed"));
        QCOMPARE(connected.count(), 0);
        QCOMPARE(stream->disconnectCause(), XmppStream::DisconnectCause::ConnectionLost);
    }

    void trustedCertificateIsAccepted() {
        auto stream = makeStream({m_certificate});
        QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        QVERIFY(stream->connectToServer());
        // On failure the message shows the reason from "disconnected", if there was one.
        QVERIFY2(authenticated.wait(10000),
                 qPrintable(disconnected.isEmpty() ? QString() : disconnected[0][0].toString()));
    }

    // Each session used to keep its credentials and a copy of the system trust list (3.7 MB) for good.
    void repeatedSessionsKeepNoMemory() {
#if UNDER_ADDRESS_SANITIZER
        QSKIP("freed memory stays in AddressSanitizer's quarantine; LeakSanitizer checks this build at exit");
#endif
        // A QVERIFY failure inside the lambda only returns from the lambda; the test still fails
        // because QTest records it.
        const auto signInAndOut = [this] {
            auto stream = makeStream({m_certificate});
            QSignalSpy authenticated(stream.get(), &XmppStream::authenticated);
            QVERIFY(stream->connectToServer());
            QVERIFY(authenticated.wait(10000));
            stream->disconnect();
            // Lets events queued by the disconnect run before the stream is destroyed.
            QTest::qWait(0);
        };
        // The first session runs before the baseline is taken, so one-time allocations are not
        // counted as growth.
        signInAndOut();
        const qint64 before = residentBytes();
        for (int i = 0; i < 30; ++i)
            signInAndOut();
        QTest::qWait(50);
        const qint64 growth = residentBytes() - before;
        // The limit is 20 MiB over 30 sessions: keeping 3.7 MB a session would give about 111 MB.
        QVERIFY2(growth < 20 * 1024 * 1024, qPrintable(QString::number(growth)));
    }

    void certificateForAnotherNameIsRefused() {
        auto stream = makeStream({m_certificate});
        // The server answers for other.test, but the certificate is not valid for that name, so
        // the handshake fails even though the certificate is trusted.
        stream->setMyJID(Phone, QStringLiteral("other.test"), QStringLiteral("tls"));
        QSignalSpy connected(stream.get(), &XmppStream::connected);
        QSignalSpy disconnected(stream.get(), &XmppStream::disconnected);
        QVERIFY(stream->connectToServer());
        QVERIFY(disconnected.wait(10000));
        QCOMPARE(disconnected[0][0].toString(), QStringLiteral("tls-failed"));
        QCOMPARE(connected.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestXmppTls)
#include "tst_xmpptls.moc"
