/*
 * Tests the relocation screen. On load it fetches the stored position from the back end,
 * reverse-geocodes it and fills the longitude, latitude and address labels. Its relocate button
 * posts "getlocation" and geocodes the device fix under a 10-second block. Its submit button sends
 * the device fix and saves the label texts. init installs process-wide state (a location
 * authorization override, a "getlocation" observer, a device fix in AppState) plus default
 * replies; cleanup removes the observer and the override before dropping the fixture. Some tests
 * call ReverseGeocoder::parseReply directly, and some point the geocoder at local servers that
 * misbehave.
 */
#include "core/AppState.h"
#include "core/Clock.h"
#include "platform/device/LocationAuthorization.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/media/ReverseGeocoder.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "tests/support/backend/HostileHttpServer.h"
#include "ui/account/location/NewLoactionViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

using Status = LocationAuthorization::Status;

// A geocoder reply whose three parts the screen joins after "地址: ", e.g. display_name + road +
// house number.
FakeBackend::Reply place(const QString &area, const QString &road, const QString &number) {
    return FakeBackend::Reply::json(QJsonObject{
        {"display_name", area}, {"address", QJsonObject{{"road", road}, {"house_number", number}}}});
}

// Writes the device's current position into global AppState; the screen reads it at load, at
// relocate and at submit.
void setFix(double latitude, double longitude) {
    AppState::instance().currentLatitude = latitude;
    AppState::instance().currentLongitude = longitude;
}

} // namespace

class TestNewLoactionViewController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void storedPositionShowsWithTheDevicesFix_data();
    void storedPositionShowsWithTheDevicesFix();
    void storedPositionNotAvailable();
    void geocoderReplyParsing_data();
    void geocoderReplyParsing();
    void submitSendsTheCurrentPosition();
    void submitWithoutAFixIsRefused();
    void submitOutcome_data();
    void submitOutcome();
    void relocateShowsTheDevicePositionAndBlocks();
    void permissionAtLoad_data();
    void permissionAtLoad();
    void lateGeocoderReplyAfterLeaving();
    void hostileGeocoderReplies_data();
    void hostileGeocoderReplies();

private:
    NewLoactionViewController *showScreen();

    std::unique_ptr<AccountScreenFixture> m_fixture;
    QPointer<NewLoactionViewController> m_screen;
    // Counts "getlocation" notifications; it is reset in init because the observer stays
    // registered across the test's steps.
    int m_getlocationPosts = 0;
    // Serves only as the observer's identity, so cleanup can remove exactly this callback.
    QObject m_observer;
};

void TestNewLoactionViewController::init() {
    m_fixture = std::make_unique<AccountScreenFixture>();
    // Services on with Always authorization, the case in which loading posts "getlocation" once
    // (see permissionAtLoad).
    LocationAuthorization::setOverride([] { return true; }, [] { return Status::Always; });
    m_getlocationPosts = 0;
    NotificationCenter::defaultCenter().addObserver(&m_observer, "getlocation",
                                                    [this](const QVariant &) { ++m_getlocationPosts; });
    FakeBackend &backend = m_fixture->backend();
    // gpsLan carries the latitude and gpsLon the longitude, both as strings here.
    backend.setReply("/mt/getLonAndLan", AccountScreenFixture::reply(
                                             "success", {{"gpsLan", "37.566535"}, {"gpsLon", "126.987654"}}));
    backend.setReply("/reverse", place("浙江省杭州市上城区", "延安路", "256号"));
    setFix(30.2741, 120.1551);
}

void TestNewLoactionViewController::cleanup() {
    NotificationCenter::defaultCenter().removeObserver(&m_observer);
    LocationAuthorization::setOverride({}, {});
    m_fixture.reset();
}

NewLoactionViewController *TestNewLoactionViewController::showScreen() {
    m_screen = new NewLoactionViewController;
    m_fixture->show(m_screen);
    return m_screen;
}

// With a latitude of 0, whatever the longitude, the labels show zeros and an empty address. So the
// latitude alone decides whether the stored position is shown.
void TestNewLoactionViewController::storedPositionShowsWithTheDevicesFix_data() {
    QTest::addColumn<double>("fixLatitude");
    QTest::addColumn<double>("fixLongitude");
    QTest::addColumn<QString>("longi");
    QTest::addColumn<QString>("lati");
    QTest::addColumn<QString>("address");
    // The stored values pass through single precision.
    QTest::newRow("fix") << 30.2741 << 120.1551 << "经度: 126.987656"
                         << "纬度: 37.566536"
                         << "地址: 浙江省杭州市上城区延安路256号";
    QTest::newRow("no fix") << 0.0 << 0.0 << "经度: 0.000000"
                            << "纬度: 0.000000"
                            << "地址: ";
    QTest::newRow("latitude 0 only") << 0.0 << 120.1551 << "经度: 0.000000"
                                     << "纬度: 0.000000"
                                     << "地址: ";
}

void TestNewLoactionViewController::storedPositionShowsWithTheDevicesFix() {
    QFETCH(double, fixLatitude);
    QFETCH(double, fixLongitude);
    QFETCH(QString, longi);
    QFETCH(QString, lati);
    QFETCH(QString, address);
    // gpsLon is a number in this reply, not a string, so both forms must be read. The 50 ms delay
    // keeps the loading HUD up long enough to check its status.
    m_fixture->backend().setReply(
        "/mt/getLonAndLan",
        AccountScreenFixture::reply("success", {{"gpsLan", "37.566535"}, {"gpsLon", 126.987654}})
            .delayed(50));
    setFix(fixLatitude, fixLongitude);
    showScreen();
    QCOMPARE(m_screen->title(), QString("重新定位"));
    QCOMPARE(m_fixture->harness().hud().status, QString("定位中..."));
    const RecordedRequest request = m_fixture->waitForRequest("/mt/getLonAndLan");
    // The request carries the logged-in user id and is signed with the LoginSuccess variant.
    QCOMPARE(request.fields.value("userid").toString(), QString(AccountScreenFixture::UserId));
    QCOMPARE(request.signVariant, RecordedRequest::SignVariant::LoginSuccess);

    // The geocoder is asked about the stored position in every row, even without a fix; the fix
    // only decides whether the results reach the labels. The query uses the same single-precision
    // values the labels show, and addressdetails=1.
    const RecordedRequest geocode = m_fixture->waitForRequest("/reverse");
    const QUrlQuery query(geocode.query);
    QCOMPARE(query.queryItemValue("lat"), QString("37.566536"));
    QCOMPARE(query.queryItemValue("lon"), QString("126.987656"));
    QCOMPARE(query.queryItemValue("addressdetails"), QString("1"));
    QTRY_COMPARE(m_screen->longiLabel()->text(), longi);
    QCOMPARE(m_screen->addressLabel()->text(), address);
    QCOMPARE(m_screen->latiLabel()->text(), lati);
    QVERIFY(!m_fixture->harness().hud().showing);
}

// A "fail" reply hides the HUD, sends no geocoder request and leaves the address empty.
void TestNewLoactionViewController::storedPositionNotAvailable() {
    m_fixture->backend().setReply("/mt/getLonAndLan", AccountScreenFixture::reply("fail", {{"msg", "无"}}));
    showScreen();
    m_fixture->waitForRequest("/mt/getLonAndLan");
    QTRY_VERIFY(!m_fixture->harness().hud().showing);
    AppHarness::settle(50);
    QVERIFY(m_fixture->backend().requests("/reverse").isEmpty());
    QCOMPARE(m_screen->addressLabel()->text(), QString("地址: "));

    // A second screen is pushed on top, and an HTTP 500 on the same request leaves a network error
    // status on the HUD.
    m_fixture->backend().setReply("/mt/getLonAndLan", FakeBackend::Reply::raw(500, ""));
    showScreen();
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("网络异常，请重新操作!"));
}

// A result counts as found only when display_name is present; road and house_number are optional.
// An error object or non-JSON body is not found. Each text is cut at 256 characters, so 300 'a'
// and 300 'b' yield 256 of each followed by "C".
void TestNewLoactionViewController::geocoderReplyParsing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("joined");
    QTest::newRow("full") << QByteArray(R"({"display_name":"A","address":{"road":"B","house_number":"C"}})")
                          << true << "ABC";
    QTest::newRow("no number") << QByteArray(R"({"display_name":"A","address":{"road":"B"}})") << true
                               << "AB";
    QTest::newRow("error") << QByteArray(R"({"error":"Unable to geocode"})") << false << "";
    QTest::newRow("no name") << QByteArray(R"({"address":{"road":"B"}})") << false << "";
    QTest::newRow("not json") << QByteArray("<html>") << false << "";
    QTest::newRow("texts past the cap")
        << (R"({"display_name":")" + QByteArray(300, 'a') + R"(","address":{"road":")" +
            QByteArray(300, 'b') + R"(","house_number":"C"}})")
        << true << QString(256, 'a') + QString(256, 'b') + "C";
}

void TestNewLoactionViewController::geocoderReplyParsing() {
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    QFETCH(QString, joined);
    ReverseGeocodeResult result;
    QCOMPARE(ReverseGeocoder::parseReply(body, &result), found);
    if (found)
        QCOMPARE(result.formattedAddress + result.street + result.number, joined);
}

// The fix changes after load, so the request must carry the fix at click time, written with six
// decimals (120.5 becomes "120.500000"), plus type "2". On success the saved texts are those the
// labels show, which still hold the stored position rather than the submitted fix.
void TestNewLoactionViewController::submitSendsTheCurrentPosition() {
    m_fixture->backend().setReply("/mt/updateLongitudeLatitude",
                                  AccountScreenFixture::reply("success").delayed(50));
    showScreen();
    QTRY_COMPARE(m_screen->addressLabel()->text(), QString("地址: 浙江省杭州市上城区延安路256号"));
    setFix(30.25, 120.5);
    m_screen->postLocationBtn()->click();
    // Read right after the click; the 50 ms reply delay keeps the submitting status visible.
    QCOMPARE(m_fixture->harness().hud().status, QString("正在提交..."));
    const RecordedRequest request = m_fixture->waitForRequest("/mt/updateLongitudeLatitude");
    QCOMPARE(request.fields.value("longitude").toString(), QString("120.500000"));
    QCOMPARE(request.fields.value("latitude").toString(), QString("30.250000"));
    QCOMPARE(request.fields.value("type").toString(), QString("2"));
    QCOMPARE(request.fields.value("userid").toString(), QString(AccountScreenFixture::UserId));
    QTRY_COMPARE(m_fixture->alertText(), QString("提交成功!"));
    // What the labels showed is kept.
    const UserDefaults &defaults = UserDefaults::standard();
    QCOMPARE(defaults.stringForKey("newlongi"), QString("经度: 126.987656"));
    QCOMPARE(defaults.stringForKey("newlati"), QString("纬度: 37.566536"));
    QCOMPARE(defaults.stringForKey("newadd"), QString("地址: 浙江省杭州市上城区延安路256号"));
}

// Without a fix, submit alerts, sends nothing and saves nothing under "newlongi".
void TestNewLoactionViewController::submitWithoutAFixIsRefused() {
    setFix(0, 0);
    showScreen();
    QTRY_VERIFY(!m_fixture->harness().hud().showing);
    m_screen->postLocationBtn()->click();
    QCOMPARE(m_fixture->alertText(), QString("未获取到当前位置,请重新定位后再提交!"));
    AppHarness::settle(50);
    QVERIFY(m_fixture->backend().requests("/mt/updateLongitudeLatitude").isEmpty());
    QVERIFY(!UserDefaults::standard().value("newlongi").isValid());
}

// A 200 reply with result "fail" shows the back end's message as an alert; an HTTP 500 shows the
// network error on the HUD instead.
void TestNewLoactionViewController::submitOutcome_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("hudError");
    QTest::newRow("refused") << 200 << "坐标不正确"
                             << "";
    QTest::newRow("network") << 500 << ""
                             << "网络超时,请重新提交!";
}

void TestNewLoactionViewController::submitOutcome() {
    QFETCH(int, status);
    QFETCH(QString, alert);
    QFETCH(QString, hudError);
    m_fixture->backend().setReply("/mt/updateLongitudeLatitude",
                                  status == 200 ? AccountScreenFixture::reply("fail", {{"msg", "坐标不正确"}})
                                                : FakeBackend::Reply::raw(status, ""));
    showScreen();
    QTRY_VERIFY(!m_fixture->harness().hud().showing);
    if (!hudError.isEmpty()) {
        // The error mark stays until the test has seen it, however late the test looks; its length is read
        // from the frozen clock.
        AppHarness::freezeClock();
        // At scale 3600 the HUD's one-second life outlasts any polling delay, and hudSeconds still
        // reports the 1.0 s read from the frozen clock.
        Clock::setScale(3600.0);
    }
    m_screen->postLocationBtn()->click();
    if (!alert.isEmpty()) {
        QTRY_COMPARE(m_fixture->alertText(), alert);
    } else {
        QTRY_COMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
        QCOMPARE(m_fixture->harness().hud().status, hudError);
        QCOMPARE(AppHarness::hudSeconds(), 1.0);
    }
    // Neither outcome saves the shown texts.
    QVERIFY(!UserDefaults::standard().value("newadd").isValid());
}

// Requests recorded during load are cleared, and a new geocoder reply and fix are set, so only the
// relocate round is checked. The click posts "getlocation" once, shows the HUD, starts a 10-second
// countdown and disables the button. The new address and the fix's six-decimal longitude arrive
// while the button is still blocked. The countdown runs on the harness clock's scale, so it ends
// inside the 5 s wait.
void TestNewLoactionViewController::relocateShowsTheDevicePositionAndBlocks() {
    showScreen();
    QTRY_COMPARE(m_screen->addressLabel()->text(), QString("地址: 浙江省杭州市上城区延安路256号"));
    const int postsAtLoad = m_getlocationPosts;
    m_fixture->backend().clearRequests();
    m_fixture->backend().setReply("/reverse", place("浙江省杭州市拱墅区", "体育场路", "218号"));
    setFix(30.274085, 120.15507);
    m_screen->getLocationBtn()->click();
    QCOMPARE(m_getlocationPosts, postsAtLoad + 1);
    QCOMPARE(m_fixture->harness().hud().status, QString("定位中..."));
    QCOMPARE(m_screen->timeLabel()->text(), QString("10秒后重新定位"));
    QVERIFY(!m_screen->getLocationBtn()->isEnabled());

    QTRY_COMPARE(m_screen->addressLabel()->text(), QString("地址: 浙江省杭州市拱墅区体育场路218号"));
    QCOMPARE(m_screen->longiLabel()->text(), QString("经度: 120.155070"));
    QCOMPARE(m_screen->cLati(), 30.274085);
    QVERIFY(!m_fixture->harness().hud().showing);
    QVERIFY(!m_screen->getLocationBtn()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_screen->getLocationBtn()->isEnabled(), 5000);
    QCOMPARE(m_screen->timeLabel()->text(), QString("重新定位"));
}

// With services on, only Always and NotDetermined post "getlocation" at load, and only Denied
// raises the alert. With services off, neither happens.
void TestNewLoactionViewController::permissionAtLoad_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("posts");
    QTest::addColumn<bool>("alert");
    QTest::newRow("always") << true << int(Status::Always) << 1 << false;
    QTest::newRow("not determined") << true << int(Status::NotDetermined) << 1 << false;
    QTest::newRow("when in use") << true << int(Status::WhenInUse) << 0 << false;
    QTest::newRow("restricted") << true << int(Status::Restricted) << 0 << false;
    QTest::newRow("denied") << true << int(Status::Denied) << 0 << true;
    QTest::newRow("services off") << false << int(Status::Always) << 0 << false;
}

// The stored position fails, so nothing else runs at load. The status goes in as an int and is
// cast back for the override. The alert wait is long only when an alert is expected; 100 ms is
// enough to see that none appears.
void TestNewLoactionViewController::permissionAtLoad() {
    QFETCH(bool, enabled);
    QFETCH(int, status);
    QFETCH(int, posts);
    QFETCH(bool, alert);
    m_fixture->backend().setReply("/mt/getLonAndLan", AccountScreenFixture::reply("fail"));
    LocationAuthorization::setOverride([enabled] { return enabled; }, [status] { return Status(status); });
    showScreen();
    QCOMPARE(m_getlocationPosts, posts);
    AlertView *shown = m_fixture->harness().waitForAlert(alert ? 5000 : 100);
    QCOMPARE(shown != nullptr, alert);
    if (alert)
        QCOMPARE(shown->title(), QString("定位功能不可用"));
}

// The geocoder answers 300 ms late, after another screen has been pushed over this one. Waiting
// 500 ms lets the late reply arrive, and the address label must still be empty.
void TestNewLoactionViewController::lateGeocoderReplyAfterLeaving() {
    m_fixture->backend().setReply("/reverse", place("浙江省杭州市上城区", "延安路", "256号").delayed(300));
    showScreen();
    m_fixture->waitForRequest("/reverse");
    auto *next = new ViewController;
    m_fixture->harness().navigationController()->pushViewController(next, false);
    AppHarness::settle(500);
    QCOMPARE(m_screen->addressLabel()->text(), QString("地址: "));
}

void TestNewLoactionViewController::hostileGeocoderReplies_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a 4 MiB address") << "huge";
    QTest::newRow("endless body") << "endless";
    QTest::newRow("announces 300 MB, then silence") << "announced";
}

// "huge" returns a complete body with a 4 MiB display_name. "endless" keeps sending chunks.
// "announced" declares 300,000,000 bytes and then sends only "{". The harness config is pointed at
// the local server before the screen loads. For the two streaming cases the test waits up to 10 s
// until the server sees its connection closed, meaning the client stopped reading. In all three
// cases the address stays empty.
void TestNewLoactionViewController::hostileGeocoderReplies() {
    QFETCH(QString, kind);
    const QByteArray hugeAddress = R"({"display_name":")" + QByteArray(4 * 1024 * 1024, 'x') + R"("})";
    HostileHttpServer geocoder(kind == "huge" ? HostileHttpServer::complete("", hugeAddress)
                               : kind == "endless"
                                   ? HostileHttpServer::endlessChunks()
                                   : HostileHttpServer::announced(300'000'000, "{", "application/json"));
    QVERIFY(geocoder.listen());
    m_fixture->harness().config().geocoderUrl = "http://" + geocoder.hostWithPort() + "/reverse";
    m_fixture->harness().applyConfig();
    showScreen();
    QTRY_COMPARE(geocoder.requestCount(), 1);
    if (kind == "huge")
        AppHarness::settle(500);
    else
        QTRY_COMPARE_WITH_TIMEOUT(geocoder.closedConnections(), 1, 10000); // given up, not read on
    QCOMPARE(m_screen->addressLabel()->text(), QString("地址: "));
}

QTEST_MAIN(TestNewLoactionViewController)
#include "tst_newloactionviewcontroller.moc"
