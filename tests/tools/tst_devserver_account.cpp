/*
 * Tests the development back end's account endpoints over HTTP, with a new fixture, and so a new
 * server, for each test function. A password reset takes an SMS code read straight from the
 * server's data, and each new password is proved by logging in. A store position is written and
 * read back, and the geocoding endpoint, where init() points the app's geocoder, is checked
 * against each demo account's address. The last test uploads a PNG, downloads it again, and uses
 * its path to complete a terminal's details.
 */
#include "DevServerFixture.h"

#include "net/BaseEngine.h"
#include "platform/media/ReverseGeocoder.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/app/BlockingRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

// The development back end's password, store-position and reverse-geocoding endpoints.
class TestDevServerAccount : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dev = std::make_unique<DevServerFixture>();
        QVERIFY(m_dev->listening());
        // ReverseGeocoder in storePositionAndItsAddress reads this setting, so it queries this
        // server.
        m_dev->harness().config().geocoderUrl = "http://" + m_dev->host() + "/reverse";
        m_dev->harness().applyConfig();
    }

    void cleanup() { m_dev.reset(); }

    void aResetPasswordWorksOnTheNextLogin() {
        const QString phone = QStringLiteral("13800000011");
        const QJsonObject code = post("/mt/forgetPasswordValid", {{"mobile", phone}});
        QCOMPARE(code.value("result").toString(), QString("success"));
        // The code is read from the server's own data, not from any SMS; it must have six
        // characters.
        const QString sms = m_dev->server().data().smsCodes.value(phone);
        QCOMPARE(sms.size(), 6);
        // The right code with type 0 and id 0, instead of the values the code request returned, is
        // refused.
        const QJsonObject withoutCode = post(
            "/mt/forgetUpdatePassword",
            {{"mobile", phone}, {"checkCode", sms}, {"password", "newpass88"}, {"type", "0"}, {"id", "0"}});
        QCOMPARE(withoutCode.value("result").toString(), QString("fail"));
        const QJsonObject reset = post("/mt/forgetUpdatePassword", {{"mobile", phone},
                                                                    {"checkCode", sms},
                                                                    {"password", "newpass88"},
                                                                    {"type", code.value("type")},
                                                                    {"id", code.value("id")}});
        QCOMPARE(reset.value("result").toString(), QString("success"));
        // Once the reset succeeds, the old demo password no longer works.
        QCOMPARE(login(phone, DemoData::demoPassword()), QString("fail"));
        QCOMPARE(login(phone, "newpass88"), QString("success"));
    }

    void passwordChanges() {
        // rePassWord carries the current password. 000000 is wrong here, so the reply carries a
        // refusal msg instead of a change.
        const QJsonObject wrongOld =
            post("/mt/updatePassWord",
                 {{"userid", "20001"}, {"type", "2"}, {"rePassWord", "000000"}, {"passWord", "abc12345"}},
                 BaseEngine::SignVariant::LoginSuccess);
        QCOMPARE(wrongOld.value("msg").toString(), QString("原密码错误!"));
        const QJsonObject changed = post("/mt/updatePassWord",
                                         {{"userid", "20001"},
                                          {"type", "2"},
                                          {"rePassWord", DemoData::demoPassword()},
                                          {"passWord", "abc12345"}},
                                         BaseEngine::SignVariant::LoginSuccess);
        QCOMPARE(changed.value("result").toString(), QString("success"));
        // The change to user 20001 shows up in the login for phone 13800000011.
        QCOMPARE(login("13800000011", "abc12345"), QString("success"));

        const QJsonObject exchange =
            post("/mt/updateDHPassWord",
                 {{"userid", "20001"}, {"password", DemoData::demoPassword()}, {"newPassWord", "2468"}},
                 BaseEngine::SignVariant::LoginSuccess);
        QCOMPARE(exchange.value("result").toString(), QString("success"));
        // The current password given is still the demo one, which the first exchange replaced with
        // 2468, so this is refused.
        const QJsonObject again =
            post("/mt/updateDHPassWord",
                 {{"userid", "20001"}, {"password", DemoData::demoPassword()}, {"newPassWord", "1357"}},
                 BaseEngine::SignVariant::LoginSuccess);
        QCOMPARE(again.value("result").toString(), QString("fail"));
    }

    void storePositionAndItsAddress() {
        const auto signedIn = BaseEngine::SignVariant::LoginSuccess;
        const QJsonObject moved =
            post("/mt/updateLongitudeLatitude",
                 {{"userid", "20003"}, {"type", "2"}, {"longitude", "120.155070"}, {"latitude", "30.274085"}},
                 signedIn);
        QCOMPARE(moved.value("result").toString(), QString("success"));
        const QJsonObject stored = post("/mt/getLonAndLan", {{"userid", "20003"}}, signedIn);
        QCOMPARE(stored.value("gpsLan").toString(), QString("30.274085"));
        QCOMPARE(stored.value("gpsLon").toString(), QString("120.155070"));
        // An all-zero position is refused and leaves the stored one alone.
        const QJsonObject zero =
            post("/mt/updateLongitudeLatitude",
                 {{"userid", "20003"}, {"type", "2"}, {"longitude", "0.000000"}, {"latitude", "0.000000"}},
                 signedIn);
        QCOMPARE(zero.value("result").toString(), QString("fail"));

        // Every demo store and the demo route have an address; the open sea has none.
        ReverseGeocoder geocoder;
        QSignalSpy done(&geocoder, &ReverseGeocoder::reGeocodeSearchDone);
        for (const DemoAccount &account : m_dev->server().data().accounts()) {
            // Each call waits for its own signal before the next starts, so takeFirst pairs each
            // result with its account.
            geocoder.reverseGeocode(account.storeLatitude, account.storeLongitude);
            QVERIFY(done.wait(5000));
            const auto result = done.takeFirst().at(0).value<ReverseGeocodeResult>();
            QCOMPARE(result.street + result.number, account.address);
        }
        // The position stored above resolves too.
        geocoder.reverseGeocode(30.274085, 120.15507);
        QVERIFY(done.wait(5000));
        geocoder.reverseGeocode(10, 150);
        // No signal within 500 ms counts as no address for that point.
        QVERIFY(!done.wait(500));
    }

    // The incomplete demo terminal uploads a photo, completes its details and logs in without "msg" "5"; the
    // photo is served back at the path the upload answered.
    void detailsCompletionWithAnUploadedPhoto() {
        // Before completion, this account's login carries msg "5".
        QCOMPARE(loginReply("13800000015", DemoData::demoPassword()).value("msg").toString(), QString("5"));
        QTemporaryFile file;
        QVERIFY(file.open());
        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(QColor(200, 10, 10));
        // A 40x30 image filled with one colour, so a single pixel is enough to check the download.
        QVERIFY(photo.save(&file, "PNG"));
        file.close();

        QJsonObject uploaded;
        m_dev->engine()->postFile1To(
            m_dev->server().backend().baseUrl() + "/mt/fileUpload", {{"fileName", ""}}, file.fileName(),
            "licenceFileName", this, [&](const QJsonValue &reply) { uploaded = reply.toObject(); },
            [](const NetworkError &) {});
        // Only the success callback fills uploaded, so a failed upload ends in a timeout here.
        QTRY_VERIFY(!uploaded.isEmpty());
        QCOMPARE(uploaded.value("result").toString(), QString("success"));
        const QString path = uploaded.value("msg").toString();
        QVERIFY(path.startsWith("/upload/"));

        QNetworkAccessManager manager;
        // The unique_ptr frees the reply now, instead of leaving it to the manager.
        std::unique_ptr<QNetworkReply> image(
            manager.get(QNetworkRequest(QUrl(m_dev->server().backend().baseUrl() + path))));
        QTRY_VERIFY(image->isFinished());
        QCOMPARE(QImage::fromData(image->readAll()).pixelColor(5, 5), QColor(200, 10, 10));

        // This request differs from the accepted one below in its licence path and in leaving out
        // entityIdentity and monopolizeManager; it is refused.
        const QJsonObject forged = post("/mt/fillShopInfo", {{"id", "20005"},
                                                             {"licenceImg", "/upload/other.png"},
                                                             {"shopAddress", "钟山村12号"},
                                                             {"taxId", "1"}});
        QCOMPARE(forged.value("result").toString(), QString("fail"));
        const QJsonObject filled = post("/mt/fillShopInfo", {{"id", "20005"},
                                                             {"licenceImg", path},
                                                             {"shopAddress", "钟山村12号"},
                                                             {"taxId", "1"},
                                                             {"entityIdentity", ""},
                                                             {"monopolizeManager", ""}});
        QCOMPARE(filled.value("result").toString(), QString("success"));
        // After completion, the same login carries an empty msg.
        QCOMPARE(loginReply("13800000015", DemoData::demoPassword()).value("msg").toString(), QString());

        const QJsonObject record =
            post("/mt/queryShopInfo", {{"id", "20005"}}, BaseEngine::SignVariant::LoginSuccess);
        // The stored record keeps the exact path the upload answered.
        QCOMPARE(record.value("result").toObject().value("licenceImg").toString(), path);
        QCOMPARE(record.value("result").toObject().value("terminalCode").toString(), QString("WS330110003"));
    }

private:
    QJsonObject loginReply(const QString &phone, const QString &password) {
        return post("/mt/mobileLogin", {{"userName", phone}, {"passWord", password}});
    }
    QJsonObject post(const QString &path, const QJsonObject &fields,
                     BaseEngine::SignVariant variant = BaseEngine::SignVariant::LoginBefore) {
        return BlockingRequest::post(m_dev->engine(), path, fields, variant);
    }
    // Reduces the login reply to its result field, success or fail.
    QString login(const QString &phone, const QString &password) {
        return post("/mt/mobileLogin", {{"userName", phone}, {"passWord", password}})
            .value("result")
            .toString();
    }

    std::unique_ptr<DevServerFixture> m_dev;
};

QTEST_MAIN(TestDevServerAccount)
#include "tst_devserver_account.moc"
