/*
 * Checks where the licence upload row's text field and buttons sit on the completion screen and on
 * the personal centres, and that a real pick-and-upload leaves the form alone. Every test gets a
 * fresh AccountScreenFixture from init, and cleanup removes the class-wide image picker overrides
 * before dropping the fixture. showForm answers the required-options check, serves a shop record
 * to a centre, and waits for the load so the form is filled before anything is measured. photoOf
 * then reaches the form's LicencePhotoUpload, which the upload test polls with a 2 ms timer to
 * count button moves and any overlap of the progress panel with the HUD.
 */
#include "platform/input/KeyboardManager.h"
#include "platform/media/ImagePicker.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/account/profiles/TerminalCentreViewController.h"
#include "ui/account/profiles/UserInfoViewController.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
using Kind = TerminalCentreVariant::Kind;
// The caption the form shows once a licence photo is on the server. The first test sets it by hand
// and the second expects the real upload to leave exactly this text in the imageInfo field.
const QString Uploaded = QStringLiteral("营业执照已上传");
} // namespace

// Where the licence upload's pieces sit on the two forms that hold it: the completion screen and the
// personal centres.
class TestLicenceUploadLayout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void uploadedTextShowsWholeBesideTheButtons_data();
    void uploadedTextShowsWholeBesideTheButtons();
    void formStaysPutAndPanelNeverMeetsTheHud_data();
    void formStaysPutAndPanelNeverMeetsTheHud();

private:
    ViewController *showForm(int centreKind);
    LicencePhotoUpload *photoOf(ViewController *screen) const;

    // Recreated in init and reset in cleanup, so no screen, reply or recorded request carries over
    // from one data row to the next.
    std::unique_ptr<AccountScreenFixture> m_fixture;
    // Holds the picture the upload test writes; it lives as long as the test object, so the
    // injected picker can still read the file after the test function returns.
    QTemporaryDir m_pictures;
};

void TestLicenceUploadLayout::init() {
    m_fixture = std::make_unique<AccountScreenFixture>();
    // The camera override is set for every test; cleanup passes std::nullopt so the picker's own
    // camera check applies again afterwards.
    ImagePicker::setCameraAvailableOverride(false);
}

void TestLicenceUploadLayout::cleanup() {
    // These picker settings are static, so they must be undone here or the injected source and
    // camera override would reach the next test.
    ImagePicker::setInjectedSource({});
    ImagePicker::setCameraAvailableOverride(std::nullopt);
    m_fixture.reset();
}

// A personal centre of the kind, or the completion screen for -1.
ViewController *TestLicenceUploadLayout::showForm(int centreKind) {
    // Both forms ask for the required options on load; a "fail" reply gives them nothing extra to
    // mark as required.
    m_fixture->backend().setReply("/primaryRigisterController/checkRequiredOptions",
                                  AccountScreenFixture::reply("fail"));
    // A negative kind selects the completion screen, which needs a session set before it is shown
    // and has no shop record to load.
    if (centreKind < 0) {
        m_fixture->setSession("2", "5");
        auto *screen = new UserInfoViewController;
        m_fixture->show(screen);
        return screen;
    }
    // A minimal record with race "close", just enough for the centre to fill its form.
    m_fixture->backend().setReply(
        "/mt/queryShopInfo",
        FakeBackend::Reply::json(QJsonObject{
            {"result", QJsonObject{{"terminalMobile", "13800000012"}, {"shopName", "百草堂大药房"}}},
            {"race", "close"}}));
    auto *screen = new TerminalCentreViewController(TerminalCentreVariant::of(Kind(centreKind)));
    m_fixture->show(screen);
    // Waiting for the request and then for its replies means the record has reached the form
    // before the caller measures or scrolls it.
    m_fixture->waitForRequest("/mt/queryShopInfo");
    m_fixture->waitForReplies();
    return screen;
}

// qobject_cast tells a centre apart. Any other screen is cast statically to the completion screen,
// which holds only because showForm creates no other type.
LicencePhotoUpload *TestLicenceUploadLayout::photoOf(ViewController *screen) const {
    if (auto *centre = qobject_cast<TerminalCentreViewController *>(screen))
        return centre->photo();
    return static_cast<UserInfoViewController *>(screen)->photo();
}

// -1 is the completion screen; the two centre kinds are the other forms that carry the photo row.
void TestLicenceUploadLayout::uploadedTextShowsWholeBesideTheButtons_data() {
    QTest::addColumn<int>("centreKind");
    QTest::newRow("completion") << -1;
    QTest::newRow("drugstore centre") << int(Kind::Drugstore);
    QTest::newRow("health centre") << int(Kind::HealthCentre);
}

void TestLicenceUploadLayout::uploadedTextShowsWholeBesideTheButtons() {
    QFETCH(int, centreKind);
    ViewController *screen = showForm(centreKind);
    auto *info = screen->findChild<QLineEdit *>("imageInfo");
    auto *upload = screen->findChild<QPushButton *>("uploadBtn");
    auto *preview = screen->findChild<QPushButton *>("previewBtn");
    // With the cursor at 0, the line edit shows the text from its start, so the width check below
    // is about fitting and not about scrolling.
    info->setText(Uploaded);
    info->setCursorPosition(0);
    // Lets pending layout run so the sizes and positions read below are final.
    AppHarness::settle();
    // The text needs its advance plus the field's two-pixel margins; the field ends before the buttons.
    QVERIFY2(info->fontMetrics().horizontalAdvance(Uploaded) + 4 <= info->contentsRect().width(),
             qPrintable(QString::number(info->contentsRect().width())));
    // Both rectangles are mapped into the screen's coordinates, because the field and the button
    // need not share a parent.
    const QRect field(info->mapTo(screen, QPoint(0, 0)), info->size());
    const QRect button(upload->mapTo(screen, QPoint(0, 0)), upload->size());
    // Strictly less than, so a field that touches or runs under the upload button fails.
    QVERIFY(field.right() < button.left());
    // The preview button must lie wholly inside the screen, not pushed off its right edge by the
    // row.
    QVERIFY(screen->rect().contains(QRect(preview->mapTo(screen, QPoint(0, 0)), preview->size())));
}

void TestLicenceUploadLayout::formStaysPutAndPanelNeverMeetsTheHud_data() {
    QTest::addColumn<int>("centreKind");
    QTest::newRow("completion") << -1;
    QTest::newRow("chain store centre") << int(Kind::ChainStore);
}

// Picked and uploaded as a user does it, after editing a field: the form keeps its place, no field takes the
// focus (and with it the keyboard bar), and the upload panel shows only while no HUD does.
void TestLicenceUploadLayout::formStaysPutAndPanelNeverMeetsTheHud() {
    QFETCH(int, centreKind);
    ViewController *screen = showForm(centreKind);
    // The 300 ms delay keeps the progress panel up long enough for the 2 ms sampler to catch any
    // moment when it and the HUD are both showing.
    m_fixture->backend().setReply(
        "/mt/fileUpload",
        AccountScreenFixture::reply("success", {{"msg", "/upload/licence/12.png"}}).delayed(300));
    // A real 1200x900 PNG goes into the temporary directory, and the injected source hands it back
    // whatever source type the picker asks for.
    const QString file = m_pictures.filePath("licence.png");
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(QColor(90, 60, 30));
    QVERIFY(picture.save(file));
    ImagePicker::setInjectedSource([file](ImagePicker::SourceType) -> std::optional<PickedMedia> {
        return PickedMedia::fromFile(file);
    });

    auto *scroll = screen->findChild<QScrollArea *>("scrollView");
    // The address field has a different object name on the completion screen than on the centres.
    auto *address = screen->findChild<QLineEdit *>(centreKind < 0 ? "addressField" : "detailAddressField");
    // The window must be active so that the click below really gives the address field focus,
    // which the upload must then not bring back to any field.
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->harness().window()));
    QTest::mouseClick(address, Qt::LeftButton);
    QTest::keyClicks(address, "Yanan Rd 18");
    auto *upload = screen->findChild<QPushButton *>("uploadBtn");
    // The long form of a centre is scrolled, with the photo row half way down the screen.
    const int rowTop = upload->mapTo(scroll->widget(), QPoint(0, 0)).y();
    scroll->verticalScrollBar()->setValue(rowTop - scroll->viewport()->height() / 2);
    AppHarness::settle(50);
    // Only the centre scrolled; on the completion screen the value stays 0.
    QCOMPARE(scroll->verticalScrollBar()->value() > 0, centreKind >= 0);
    const int scrolled = scroll->verticalScrollBar()->value();
    const QPoint uploadAt = upload->mapTo(screen, QPoint(0, 0));

    LicencePhotoUpload *photo = photoOf(screen);
    int moves = 0;
    int meetings = 0;
    QTimer sampler;
    // The lambda captures the counters and widgets by reference and runs on every timeout from
    // sampler.start to sampler.stop, all inside this function's scope.
    connect(&sampler, &QTimer::timeout, this, [&] {
        if (upload->mapTo(screen, QPoint(0, 0)) != uploadAt)
            ++moves;
        // progressbgview may not exist until an upload starts, so it is tested for null before it
        // is asked whether it is visible.
        if (photo->progressbgview() && photo->progressbgview()->isVisible() && ProgressHUD::isShowing())
            ++meetings;
    });
    QTest::mouseClick(upload, Qt::LeftButton);
    // Presses the library button of the picker's action sheet, which returns the injected file.
    QVERIFY(m_fixture->harness().pressActionSheetButton("相册"));
    sampler.start(2);
    // The upload is done once the address field is enabled again and the photo holds the server
    // path from the reply; this waits up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(address->isEnabled() && photo->serviceImagePath() == "/upload/licence/12.png",
                              true, 10000);
    // A further 100 ms of sampling catches a late jump or panel after the reply has been handled.
    AppHarness::settle(100);
    sampler.stop();
    QCOMPARE(screen->findChild<QLineEdit *>("imageInfo")->text(), Uploaded);
    QCOMPARE(moves, 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
    QCOMPARE(meetings, 0);
    // A keyboard toolbar appears with a focused field, so none here means no field took the focus
    // during the upload.
    QVERIFY(!KeyboardManager::shared().toolbar());
}

QTEST_MAIN(TestLicenceUploadLayout)
#include "tst_licenceuploadlayout.moc"
