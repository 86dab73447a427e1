/*
 * Tests the parameter cipher: the byte length of the raw cipher and of its Base64 text, a round
 * trip through BackendCrypto built from the same AppConfig, single-line output for long input, and
 * a null result when the text is null or the key or IV has the wrong length. init restores the
 * built-in config before each test, because one test replaces the current AppConfig.
 */
#include "net/ParamCipher.h"

#include "tests/support/backend/BackendCrypto.h"

#include "core/AppConfig.h"

#include <QTest>

class TestParamCipher : public QObject {
    Q_OBJECT
private slots:
    void init() { AppConfig::setCurrent(AppConfig::builtIn()); }
    void cipherLength_data();
    void cipherLength();
    void decryptsBackToTheText();
    void longTextIsOneLine();
    void missingTextOrBadKeyGivesNothing_data();
    void missingTextOrBadKeyGivesNothing();
};

void TestParamCipher::cipherLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cipherBytes");
    QTest::addColumn<int>("base64Length");
    // Cipher bytes are the UTF-8 length rounded up to the next multiple of 16, always adding at
    // least one byte: 15 bytes give 16 and 16 give 32. Base64 length is 4*ceil(n/3), so 16 gives
    // 24 and 32 gives 44.
    QTest::newRow("empty object") << "{}" << 16 << 24;
    QTest::newRow("15 bytes") << R"({"a":"0123456"})" << 16 << 24;
    QTest::newRow("16 bytes: a full padding block") << R"({"a":"01234567"})" << 32 << 44;
    QTest::newRow("empty text") << "" << 16 << 24;
}

void TestParamCipher::cipherLength() {
    QFETCH(QString, text);
    QFETCH(int, cipherBytes);
    QFETCH(int, base64Length);
    // The raw byte count comes from ParamCipher::AES256ParmEncryptWithKey and the Base64 text from
    // the free AES128ParmEncryptWithKey, both on the same text.
    QCOMPARE(ParamCipher::AES256ParmEncryptWithKey(text.toUtf8()).size(), cipherBytes);
    const QString cipher = AES128ParmEncryptWithKey(text);
    QCOMPARE(cipher.size(), base64Length);
    // A byte count that is 1 over a multiple of 3 needs two '=' of Base64 padding: 16 = 3*5 + 1
    // gives '=='. The 32-byte row (remainder 2) gets one '=' and is not checked here.
    if (cipherBytes % 3 == 1)
        QVERIFY(cipher.endsWith("=="));
}

void TestParamCipher::decryptsBackToTheText() {
    const BackendCrypto backend = BackendCrypto::fromConfig(AppConfig::current());
    // Non-ASCII characters and a long digit string check that the text goes in as UTF-8 and comes
    // back byte for byte.
    const QString text = QStringLiteral(R"({"name":"张三","codes":[{"code":"12345678901234567890"}],"n":1})");
    const QString cipher = AES128ParmEncryptWithKey(text);
    QCOMPARE(QString::fromUtf8(backend.decrypt(cipher)), text);

    // Another key cannot read it.
    AppConfig other = AppConfig::current();
    other.paramKey = "0000000000000000";
    QVERIFY(BackendCrypto::fromConfig(other).decrypt(cipher) != text.toUtf8());
}

void TestParamCipher::longTextIsOneLine() {
    const QString text(10 * 1024, QLatin1Char('x'));
    const QString cipher = AES128ParmEncryptWithKey(text);
    // However long the input, the Base64 text must carry no line breaks.
    QVERIFY(!cipher.contains('\n'));
    QVERIFY(!cipher.contains('\r'));
    const int cipherBytes = 10 * 1024 + 16; // a full padding block
    // 10240 is a multiple of 16, so there are 10256 cipher bytes, and 4*((10256+2)/3) = 4*3419 =
    // 13676 characters.
    QCOMPARE(cipher.size(), 4 * ((cipherBytes + 2) / 3));
    QCOMPARE(BackendCrypto::fromConfig(AppConfig::current()).decrypt(cipher).size(), 10 * 1024);
}

void TestParamCipher::missingTextOrBadKeyGivesNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    // Each row breaks one input while the others keep 16 bytes: a null text, a 5-byte key, or a
    // 17-byte IV.
    QTest::newRow("null text") << QString() << QByteArray("Vn7Qp2Lx9Rt4Kb6M")
                               << QByteArray("3hT8wZ1cY5nE0uJd");
    QTest::newRow("short key") << "{}" << QByteArray("short") << QByteArray("3hT8wZ1cY5nE0uJd");
    QTest::newRow("long iv") << "{}" << QByteArray("Vn7Qp2Lx9Rt4Kb6M") << QByteArray("3hT8wZ1cY5nE0uJdX");
}

void TestParamCipher::missingTextOrBadKeyGivesNothing() {
    QFETCH(QString, text);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    AppConfig config = AppConfig::current();
    config.paramKey = key;
    config.paramIV = iv;
    // The changed config becomes the one the cipher reads.
    AppConfig::setCurrent(config);
    QVERIFY(AES128ParmEncryptWithKey(text).isNull());
}

QTEST_GUILESS_MAIN(TestParamCipher)
#include "tst_paramcipher.moc"
