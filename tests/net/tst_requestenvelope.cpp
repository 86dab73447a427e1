/*
 * Tests how request fields become a POST body. jsonText writes compact UTF-8 JSON, cipherText
 * encrypts it, and formBody puts the percent-encoded cipher under one field name. The test backend
 * parses that body with RequestDecoder and decrypts it with BackendCrypto back to the same fields.
 * The file also pins percentEncoded's output and the empty results when no cipher can be made.
 * init restores the built-in AppConfig before each test, because missingCipherGivesNoBody replaces
 * it.
 */
#include "net/RequestEnvelope.h"

#include "tests/support/backend/BackendCrypto.h"
#include "tests/support/backend/RequestDecoder.h"

#include "core/AppConfig.h"

#include <QJsonArray>
#include <QTest>

class TestRequestEnvelope : public QObject {
    Q_OBJECT
private slots:
    void init() { AppConfig::setCurrent(AppConfig::builtIn()); }
    void jsonIsCompactUtf8();
    void formBodyCarriesTheFieldsEncrypted_data();
    void formBodyCarriesTheFieldsEncrypted();
    void percentEncoding_data();
    void percentEncoding();
    void missingCipherGivesNoBody();
};

void TestRequestEnvelope::jsonIsCompactUtf8() {
    const QJsonObject fields{{"name", "张三"}, {"n", 3}, {"list", QJsonArray{"a", 1}}};
    const QByteArray json = RequestEnvelope::jsonText(fields);
    QVERIFY(!json.contains(' '));
    QVERIFY(!json.contains('\n'));
    QVERIFY(json.contains("张三"));
    QVERIFY(!json.contains("\\u"));
    QCOMPARE(RequestEnvelope::jsonText(QJsonObject()), QByteArray("{}"));
    // A QVariantMap gives the same compact text as a QJsonObject.
    QCOMPARE(RequestEnvelope::jsonText(QVariantMap{{"a", "b"}}), QByteArray(R"({"a":"b"})"));
}

void TestRequestEnvelope::formBodyCarriesTheFieldsEncrypted_data() {
    QTest::addColumn<QString>("fieldName");
    // The field name is the caller's choice; each row checks that it leads the body and that
    // decryption reads it back.
    QTest::newRow("parm") << "parm";
    QTest::newRow("param") << "param";
    QTest::newRow("parma") << "parma";
}

void TestRequestEnvelope::formBodyCarriesTheFieldsEncrypted() {
    QFETCH(QString, fieldName);
    QJsonObject fields{{"userId", "1024"}, {"name", "张三"}};
    // Forty more fields lengthen the cipher so that it holds a '+' or '/', checked next, which the
    // body must then encode.
    for (int i = 0; i < 40; ++i)
        fields.insert(QString("k%1").arg(i), QString::number(i * 7919));
    const QString cipher = RequestEnvelope::cipherText(fields);
    QVERIFY(cipher.contains('+') || cipher.contains('/'));

    const QByteArray body = RequestEnvelope::formBody(fields, fieldName);
    QVERIFY(body.startsWith(fieldName.toLatin1() + "="));
    QVERIFY(!body.contains('+'));
    QVERIFY(!body.contains('/'));
    // The only '=' left is the one after the field name, so any Base64 padding must be encoded as
    // %3D.
    QCOMPARE(body.count('='), 1);

    // parseForm undoes the percent-encoding; exactly one field comes back, and decrypting it with
    // the current config gives the fields unchanged.
    const auto form = RequestDecoder::parseForm(body);
    QCOMPARE(form.size(), 1);
    bool ok = false;
    const QJsonObject decrypted =
        BackendCrypto::fromConfig(AppConfig::current()).decryptObject(form.value(fieldName), &ok);
    QVERIFY(ok);
    QCOMPARE(decrypted, fields);
}

void TestRequestEnvelope::percentEncoding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    // Letters, digits and - . _ ~ pass through. Every other listed byte becomes %XX with
    // upper-case hex, including the space as %20.
    QTest::newRow("unreserved stay") << "Az09-._~" << QByteArray("Az09-._~");
    QTest::newRow("base64 signs") << "a+b/c=" << QByteArray("a%2Bb%2Fc%3D");
    QTest::newRow("listed characters")
        << "?!@#$^&%*,:;'`<>()[]{}\\|\" "
        << QByteArray("%3F%21%40%23%24%5E%26%25%2A%2C%3A%3B%27%60%3C%3E%28%29%5B%5D"
                      "%7B%7D%5C%7C%22%20");
    // Non-ASCII text is encoded byte by byte from its UTF-8: 张 is the three bytes E5 BC A0.
    QTest::newRow("utf-8") << "张" << QByteArray("%E5%BC%A0");
}

void TestRequestEnvelope::percentEncoding() {
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(RequestEnvelope::percentEncoded(text), encoded);
}

void TestRequestEnvelope::missingCipherGivesNoBody() {
    AppConfig config = AppConfig::current();
    // A 5-byte key makes the cipher fail; formBody then returns a null array and formFields
    // returns nothing.
    config.paramKey = "short";
    AppConfig::setCurrent(config);
    QVERIFY(RequestEnvelope::formBody(QJsonObject{{"a", "b"}}).isNull());
    QVERIFY(RequestEnvelope::formFields(QJsonObject{{"a", "b"}}).isEmpty());
    // encodeForm needs no cipher: it joins the given pairs with '&' and percent-encodes them, so
    // 'x y' becomes x%20y.
    QCOMPARE(RequestEnvelope::encodeForm({{"a", "1"}, {"b", "x y"}}), QByteArray("a=1&b=x%20y"));
}

QTEST_GUILESS_MAIN(TestRequestEnvelope)
#include "tst_requestenvelope.moc"
