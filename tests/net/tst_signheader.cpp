/*
 * Tests the signing header. SignHeader::checkNumber mixes the clock's seconds with three
 * configured integers, and signingText puts the session id and mobile in front of that number when
 * logged in. withLoginSuccess and withLoginBefore encrypt a JSON object whose sign is a double
 * SHA-1 of that text. init fixes the config integers, freezes Clock at m_now and supplies a
 * session; cleanup clears both hooks. Each header is decrypted with BackendCrypto from the same
 * config, whose verify accepts both variants and rejects a header made with other integers.
 */
#include "net/SignHeader.h"

#include "net/Sha1.h"
#include "tests/support/backend/BackendCrypto.h"

#include "core/AppConfig.h"
#include "core/Clock.h"

#include <QJsonObject>
#include <QTest>

class TestSignHeader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checkNumber_data();
    void checkNumber();
    void signingText();
    void headerFields_data();
    void headerFields();
    void sameSecondSameHeaderNextSecondDiffers();
    void backendVerifiesBothVariants();

private:
    QJsonObject decrypted(const QString &header) const;
    // Seconds since the epoch that the frozen clock returns; tests advance it to move time.
    qint64 m_now = 1700000000;
};

void TestSignHeader::init() {
    AppConfig config = AppConfig::builtIn();
    config.signM = 99991;
    config.signK = 7919;
    config.signA = 1234567;
    AppConfig::setCurrent(config);
    // The lambda reads m_now on each call, so changing m_now later moves the clock without setting
    // the hook again.
    Clock::setNowFunction([this] { return QDateTime::fromSecsSinceEpoch(m_now); });
    // The session pair (id, mobile) feeds the after-login variant.
    SignHeader::setSessionProvider([] { return qMakePair(QVariant(1024), QVariant("13800138000")); });
}

void TestSignHeader::cleanup() {
    Clock::setNowFunction({});
    SignHeader::setSessionProvider({});
}

QJsonObject TestSignHeader::decrypted(const QString &header) const {
    bool ok = false;
    const QJsonObject object = BackendCrypto::fromConfig(AppConfig::current()).decryptObject(header, &ok);
    // QVERIFY2 returns from its function on failure, which only compiles in a void function, so it
    // runs inside a lambda. On failure the test is marked failed and the object is still returned.
    [&] { QVERIFY2(ok, "signing header does not decrypt to a JSON object"); }();
    return object;
}

void TestSignHeader::checkNumber_data() {
    QTest::addColumn<qint64>("m");
    QTest::addColumn<qint64>("k");
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("t");
    QTest::addColumn<qint64>("expected");
    // The check number is (t mod M) * K + A. Here 1700000000 mod 99991 = 53009, 53009 * 7919 =
    // 419778271, and adding 1234567 gives 421012838.
    QTest::newRow("ordinary") << qint64(99991) << qint64(7919) << qint64(1234567) << qint64(1700000000)
                              << qint64((1700000000 % 99991) * 7919 + 1234567);
    // 10 mod 99991 is 10, times 3 is 30, plus 0 is 30.
    QTest::newRow("t below M") << qint64(99991) << qint64(3) << qint64(0) << qint64(10) << qint64(30);
    // (2^62) * 4 wraps to 0 in 64 bits; + 5 stays 5.
    QTest::newRow("product wraps") << (qint64(1) << 62) + 1 << qint64(4) << qint64(5) << (qint64(1) << 62)
                                   << qint64(5);
    // 2^62 * 2 = 2^63 wraps to the most negative value.
    QTest::newRow("wraps negative") << (qint64(1) << 62) + 1 << qint64(2) << qint64(0) << (qint64(1) << 62)
                                    << std::numeric_limits<qint64>::min();
}

void TestSignHeader::checkNumber() {
    QFETCH(qint64, m);
    QFETCH(qint64, k);
    QFETCH(qint64, a);
    QFETCH(qint64, t);
    QFETCH(qint64, expected);
    AppConfig config = AppConfig::current();
    config.signM = m;
    config.signK = k;
    config.signA = a;
    AppConfig::setCurrent(config);
    QCOMPARE(SignHeader::checkNumber(t), expected);
    // BackendCrypto computes the number on its own, so the client and the test backend must agree,
    // wrap-around included.
    QCOMPARE(SignHeader::checkNumber(t), BackendCrypto::fromConfig(config).checkNumber(t));
}

void TestSignHeader::signingText() {
    const QString n = QString::number(SignHeader::checkNumber(m_now));
    // Without session values, the text is the check number alone.
    QCOMPARE(SignHeader::signingText(m_now), n);
    QCOMPARE(SignHeader::signingText(m_now, QVariant(1024), QVariant("13800138000")), "102413800138000" + n);
    // An id stored through JSON comes back as a double and still reads as an integer.
    QCOMPARE(SignHeader::signingText(m_now, QVariant(1024.0), QVariant("13800138000")),
             "102413800138000" + n);
    // An id that is not a number is written as given, followed by the mobile and the number.
    QCOMPARE(SignHeader::signingText(m_now, QVariant("u-7"), QVariant("13800138000")), "u-713800138000" + n);
}

void TestSignHeader::headerFields_data() {
    QTest::addColumn<bool>("afterLogin");
    QTest::newRow("after login") << true;
    QTest::newRow("before login") << false;
}

void TestSignHeader::headerFields() {
    QFETCH(bool, afterLogin);
    const QString header = afterLogin ? SignHeader::withLoginSuccess() : SignHeader::withLoginBefore();
    QVERIFY(!header.isEmpty());
    const QJsonObject object = decrypted(header);

    const QString text = afterLogin ? "102413800138000" + QString::number(SignHeader::checkNumber(m_now))
                                    : QString::number(SignHeader::checkNumber(m_now));
    // sign is Sha1::GetSha1 applied twice: over id, mobile and check number after login, and over
    // the check number alone before it.
    QCOMPARE(object.value("sign").toString(), Sha1::GetSha1(Sha1::GetSha1(text)));
    // signNum carries the seconds as a string, while signId below keeps its JSON number type.
    QCOMPARE(object.value("signNum"), QJsonValue(QString::number(m_now)));
    QCOMPARE(object.value("deviceType"), QJsonValue("ios"));
    QCOMPARE(object.contains("signId"), afterLogin);
    QCOMPARE(object.contains("signMobile"), afterLogin);
    if (afterLogin) {
        QCOMPARE(object.value("signId"), QJsonValue(1024)); // a number stays a number
        QCOMPARE(object.value("signMobile"), QJsonValue("13800138000"));
        // After login there are five keys (sign, signNum, deviceType, signId, signMobile) and
        // before login three, with no extra fields.
        QCOMPARE(object.size(), 5);
    } else {
        QCOMPARE(object.size(), 3);
    }
}

void TestSignHeader::sameSecondSameHeaderNextSecondDiffers() {
    const QString first = SignHeader::withLoginSuccess();
    // Within one second every call gives the same header, so nothing in it varies from call to
    // call.
    QCOMPARE(SignHeader::withLoginSuccess(), first);

    // Moving the frozen clock one second changes signNum, and with it the sign and the whole
    // header.
    ++m_now;
    const QString later = SignHeader::withLoginSuccess();
    QVERIFY(later != first);
    const QJsonObject a = decrypted(first);
    const QJsonObject b = decrypted(later);
    QVERIFY(a.value("signNum") != b.value("signNum"));
    QVERIFY(a.value("sign") != b.value("sign"));
}

void TestSignHeader::backendVerifiesBothVariants() {
    const BackendCrypto backend = BackendCrypto::fromConfig(AppConfig::current());
    // verify writes the variant it matched into variant.
    RecordedRequest::SignVariant variant;
    QCOMPARE(backend.verify(decrypted(SignHeader::withLoginSuccess()), &variant),
             RecordedRequest::SignCheck::Valid);
    QCOMPARE(variant, RecordedRequest::SignVariant::LoginSuccess);
    QCOMPARE(backend.verify(decrypted(SignHeader::withLoginBefore()), &variant),
             RecordedRequest::SignCheck::Valid);
    QCOMPARE(variant, RecordedRequest::SignVariant::LoginBefore);

    // A header signed with other integers fails the check.
    AppConfig other = AppConfig::current();
    // Raising A by one changes every check number, so the backend's recomputed sign no longer
    // matches.
    other.signA += 1;
    const QJsonObject header = decrypted(SignHeader::withLoginSuccess());
    QCOMPARE(BackendCrypto::fromConfig(other).verify(header, &variant), RecordedRequest::SignCheck::Invalid);
}

QTEST_GUILESS_MAIN(TestSignHeader)
#include "tst_signheader.moc"
