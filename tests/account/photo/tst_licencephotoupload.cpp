/*
 * Drives LicencePhotoUpload and its UploadImagePreview through an AccountScreenFixture that shows
 * a HostScreen, fakes the back end and replaces the image picker's source. init builds a new
 * fixture, resets the shared ImageLoader and installs a source that records each requested source
 * type and returns m_nextFile, m_nextImage or nothing. pick and pickFile fill those members and
 * then press the sheet's library entry. Tests then wait on photoStored, the HUD, the recorded
 * requests and the files under AppPaths to check queued processing, upload, failure handling and
 * how the preview loads, zooms and builds URLs. BusyQueue holds the processing queue so a test can
 * inspect the state while a picked photo waits.
 */
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "platform/media/ImageLoader.h"
#include "tests/account/fixture/AccountScreenFixture.h"
#include "ui/account/photo/LicencePhotoUpload.h"
#include "ui/account/photo/UploadImagePreview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Solid-colour RGB32 picture, so one pixel read, scaled or not, tells which picture is on screen;
// the default blue of 200 is what uploadOfAPickedPhoto checks after the JPEG round trip.
QImage picture(int width, int height, QColor colour = QColor(30, 120, 200)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Encodes the image as PNG bytes in memory, the form the fake back end serves and the tests
// compare with.
QByteArray pngOf(const QImage &image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Keeps the photo processing queue busy until released, so that a photo picked meanwhile waits.
class BusyQueue {
public:
    // Queues a task that blocks on a semaphore with no permits, so it occupies the processing
    // queue until release; the tests that use this expect the picked photo to wait behind it.
    BusyQueue() {
        LicencePhotoUpload::processingQueue()->start([this] { m_gate.acquire(); });
    }
    // Releases before waiting, since waitForDone on a still-blocked task would never return; a
    // test that fails before calling release still finishes.
    ~BusyQueue() {
        release();
        LicencePhotoUpload::processingQueue()->waitForDone();
    }
    // The flag makes a second call a no-op, so a release from the test followed by the one in the
    // destructor hands out only one permit.
    void release() {
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    // Starts with zero permits, which is what makes the queued acquire block.
    QSemaphore m_gate;
    bool m_released = false;
};

// A host screen as the terminal screens have it: a form to lock and the field that reports the upload.
class HostScreen : public ViewController {
public:
    // The scroll area stands for the form that is locked during upload, and its enabled state is
    // what tests check; the line edit receives the upload result text.
    HostScreen() {
        auto *layout = new QVBoxLayout(this);
        scrollView = new QScrollArea;
        imageInfo = new QLineEdit;
        layout->addWidget(scrollView);
        layout->addWidget(imageInfo);
    }
    // The upload component exists only once viewDidLoad has run, so tests reach it after init has
    // shown the screen.
    void viewDidLoad() override { photo = new LicencePhotoUpload(this, scrollView, imageInfo); }

    QScrollArea *scrollView;
    QLineEdit *imageInfo;
    // Null until viewDidLoad runs.
    LicencePhotoUpload *photo = nullptr;
};

} // namespace

// QtTest case: every test slot runs between init and cleanup, so each gets its own fixture, host
// screen and picker source.
class TestLicencePhotoUpload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sourceSheet_data();
    void sourceSheet();
    void uploadOfAPickedPhoto();
    void processingWaitsOffTheUiThreadUnderTheHud();
    void aLinkInThePhotosPlaceIsNotWrittenThrough();
    void aPhotoThatCannotBeWrittenIsNotSent();
    void closedScreenIgnoresTheProcessedPhoto();
    void failedUploadKeepsTheEarlierPath_data();
    void failedUploadKeepsTheEarlierPath();
    void notAnImageIsIgnored();
    void cancelledPickerSendsNothing();
    void previewWithoutAPhoto();
    void previewTogglesAndShowsTheServedPicture();
    void escapeClosesThePreviewAndOnlyThePreview();
    void previewDecodesOffTheUiThreadOncePerPicture();
    void aLatePlaceholderNeverReplacesTheServedPhoto_data();
    void aLatePlaceholderNeverReplacesTheServedPhoto();
    void aRewrittenLocalPhotoIsShownAfresh();
    void previewUrlStaysOnTheImageHost_data();
    void previewUrlStaysOnTheImageHost();

private:
    // Picks the image (a photo taken) or the file from the library through the sheet.
    void pick(const QImage &image, const QString &mediaType = QStringLiteral("public.image"));
    void pickFile(const QString &path);
    void openLibrary();

    // Rebuilt per test in init and released in cleanup.
    std::unique_ptr<AccountScreenFixture> m_fixture;
    // A QPointer, so closedScreenIgnoresTheProcessedPhoto can see the screen turn null once it is
    // popped and deleted.
    QPointer<HostScreen> m_host;
    // Every source type the injected picker was asked for, in order; sourceSheet compares it and
    // notAnImageIsIgnored counts it.
    QList<ImagePicker::SourceType> m_presented;
    // Returned with m_nextType through PickedMedia::fromImage when m_nextFile is empty.
    QImage m_nextImage;
    QString m_nextType;
    // Takes precedence over m_nextImage in the injected source; pick clears it and pickFile sets
    // it.
    QString m_nextFile;
    // Holds files picked from disk; it belongs to the test object, not to one test function.
    QTemporaryDir m_pictures;
    // When set, the injected source returns nothing, as a cancelled picker would.
    bool m_cancel = false;
};

// Memory is cleared and the disk cache moved into the fixture's data folder, so a picture loaded
// in one test is not served to the next; the camera is reported missing unless a test overrides
// it, which gives the two-button sheet.
void TestLicencePhotoUpload::init() {
    m_fixture = std::make_unique<AccountScreenFixture>();
    ImageLoader::shared().clearMemory();
    ImageLoader::shared().setDiskCacheDirectory(m_fixture->harness().dataFolder() + "/imagecache");
    m_presented.clear();
    m_cancel = false;
    ImagePicker::setCameraAvailableOverride(false);
    // Runs when a sheet button leads to a picker; checks in order: cancel, then a file path, then
    // the in-memory image with its media type.
    ImagePicker::setInjectedSource([this](ImagePicker::SourceType type) -> std::optional<PickedMedia> {
        m_presented << type;
        if (m_cancel)
            return std::nullopt;
        if (!m_nextFile.isEmpty())
            return PickedMedia::fromFile(m_nextFile);
        return PickedMedia::fromImage(m_nextImage, m_nextType);
    });
    // Shown only after the source is installed, so any pick a test makes goes through it.
    m_host = new HostScreen;
    m_fixture->show(m_host);
}

void TestLicencePhotoUpload::cleanup() {
    // Restores the picker's process-wide overrides before the fixture goes, so no test inherits
    // another's camera state or source.
    ImagePicker::setInjectedSource({});
    ImagePicker::setCameraAvailableOverride(std::nullopt);
    ImagePicker::setCameraAuthorizationOverride(std::nullopt);
    m_fixture.reset();
}

void TestLicencePhotoUpload::pick(const QImage &image, const QString &mediaType) {
    // Clearing m_nextFile makes the injected source fall through to this image and media type.
    m_nextImage = image;
    m_nextType = mediaType;
    m_nextFile.clear();
    openLibrary();
}

// Leaves m_nextImage alone; the injected source ignores it while m_nextFile is set.
void TestLicencePhotoUpload::pickFile(const QString &path) {
    m_nextFile = path;
    openLibrary();
}

void TestLicencePhotoUpload::openLibrary() {
    // The sheet of an earlier pick has gone.
    QTRY_VERIFY(!m_fixture->harness().visibleActionSheet());
    // Opening the picker shows the source sheet; pressing the button then calls the injected
    // source. A failing QVERIFY here returns from this helper only, so the calling test carries
    // on.
    m_host->photo->Openimagepicker();
    QVERIFY(m_fixture->harness().pressActionSheetButton("相册"));
}

// Each row gives whether a camera exists, its authorisation, the button pressed, the buttons the
// sheet must list, the source type the picker must receive (-1 for none) and whether the camera
// permission alert appears.
void TestLicencePhotoUpload::sourceSheet_data() {
    QTest::addColumn<bool>("camera");
    QTest::addColumn<int>("authorization");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("alert");
    using Auth = ImagePicker::CameraAuthorization;
    using Source = ImagePicker::SourceType;
    // Without a camera the album button maps to SavedPhotosAlbum and with one to PhotoLibrary; a
    // camera that is not determined or denied still reaches the picker as Camera but also raises
    // the alert.
    const QStringList withCamera{"照相机", "相册", "取消"};
    QTest::newRow("no camera: album")
        << false << int(Auth::Authorized) << "相册" << QStringList{"相册", "取消"}
        << int(Source::SavedPhotosAlbum) << false;
    QTest::newRow("camera: library") << true << int(Auth::Authorized) << "相册" << withCamera
                                     << int(Source::PhotoLibrary) << false;
    QTest::newRow("camera authorised")
        << true << int(Auth::Authorized) << "照相机" << withCamera << int(Source::Camera) << false;
    QTest::newRow("camera not determined")
        << true << int(Auth::NotDetermined) << "照相机" << withCamera << int(Source::Camera) << true;
    QTest::newRow("camera denied") << true << int(Auth::Denied) << "照相机" << withCamera
                                   << int(Source::Camera) << true;
    QTest::newRow("cancel") << true << int(Auth::Authorized) << "取消" << withCamera << -1 << false;
}

void TestLicencePhotoUpload::sourceSheet() {
    QFETCH(bool, camera);
    QFETCH(int, authorization);
    QFETCH(QString, button);
    QFETCH(QStringList, buttons);
    QFETCH(int, source);
    QFETCH(bool, alert);
    ImagePicker::setCameraAvailableOverride(camera);
    ImagePicker::setCameraAuthorizationOverride(ImagePicker::CameraAuthorization(authorization));
    // The picker then returns nothing, which limits the test to the sheet and the chosen source;
    // nothing is processed or sent.
    m_cancel = true;
    m_host->photo->Openimagepicker();
    ActionSheet *sheet = m_fixture->harness().visibleActionSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), QString("从以下方式选择图片"));
    QCOMPARE(sheet->buttonTitles(), buttons);
    QVERIFY(m_fixture->harness().pressActionSheetButton(button));
    // Lets the button's action run before m_presented and the alert are read.
    AppHarness::settle(20);
    // -1 marks the cancel row, where no picker is asked for at all.
    if (source < 0)
        QVERIFY(m_presented.isEmpty());
    else
        QCOMPARE(m_presented, QList<ImagePicker::SourceType>{ImagePicker::SourceType(source)});
    // Rows without the alert expect an empty alert text.
    QCOMPARE(m_fixture->alertText(),
             alert ? QString("请在iPhone的“设置-隐私-相机”选项中，允许积点通访问您的相机") : QString());
}

void TestLicencePhotoUpload::uploadOfAPickedPhoto() {
    // The 200 ms delay keeps the upload in flight long enough for the progress panel to be
    // observed.
    m_fixture->backend().setReply(
        "/mt/fileUpload",
        AccountScreenFixture::reply("success", {{"msg", "/upload/licence/9.png"}}).delayed(200));
    // A 640x480 JPEG picked from disk; the stored and sent photo is PNG.
    const QString file = m_pictures.filePath("shop-licence.jpg");
    QVERIFY(picture(640, 480).save(file, "JPEG"));
    // The panel starts at 0% with the form locked, once the HUD has gone.
    QString startText;
    bool panelShown = false;
    bool formLocked = false;
    bool hudShowing = true;
    // photoStored fires once the processed photo has been written, with whether writing worked;
    // reading the panel inside the handler captures it at the moment the upload starts.
    connect(m_host->photo, &LicencePhotoUpload::photoStored, this, [&](bool written) {
        QVERIFY(written);
        startText = m_host->photo->progressLabel()->text();
        panelShown = m_host->photo->progressbgview()->isVisible();
        formLocked = !m_host->scrollView->isEnabled();
        hudShowing = ProgressHUD::isShowing();
    });
    std::unique_ptr<QSignalSpy> progress;
    // Created at photoStored so it records only this upload's progress changes.
    connect(m_host->photo, &LicencePhotoUpload::photoStored, this, [&] {
        progress = std::make_unique<QSignalSpy>(m_host->photo->progressView(), &QProgressBar::valueChanged);
    });
    pickFile(file);
    // panelShown only turns true inside the handler, so this also waits for processing to finish.
    QTRY_VERIFY_WITH_TIMEOUT(panelShown, 5000);
    QCOMPARE(startText, QString("上传中... 0%"));
    QVERIFY(formLocked);
    QVERIFY(!hudShowing);

    // The bytes sent are the bytes stored, the picture at half its size.
    const RecordedRequest request = m_fixture->waitForRequest("/mt/fileUpload");
    // Two multipart parts: an empty fileName part and the PNG bytes under licenceFileName with
    // content type png; the request carries no signature.
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts.at(0).name, QString("fileName"));
    QVERIFY(request.parts.at(0).data.isEmpty());
    QCOMPARE(request.parts.at(1).name, QString("licenceFileName"));
    QCOMPARE(request.parts.at(1).contentType, QByteArray("png"));
    QVERIFY(request.signCheck == RecordedRequest::SignCheck::Absent);
    // The stored copy is the PNG under the documents folder, read back to compare byte for byte
    // with what was sent.
    QCOMPARE(m_host->photo->filePath(), AppPaths::documents() + "/yyzz.png");
    QFile stored(m_host->photo->filePath());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(request.parts.at(1).data, stored.readAll());
    const QImage sent = QImage::fromData(request.parts.at(1).data, "PNG");
    // 640x480 in, 320x240 out; the centre pixel's blue stays within 8 of 200 after the JPEG step.
    QCOMPARE(sent.size(), QSize(320, 240));
    QVERIFY(qAbs(sent.pixelColor(160, 120).blue() - 200) < 8);

    // The host's line edit receives the result text and the returned msg becomes the service path.
    QTRY_COMPARE(m_host->imageInfo->text(), QString("营业执照已上传"));
    QCOMPARE(m_host->photo->serviceImagePath(), QString("/upload/licence/9.png"));
    QCOMPARE(m_fixture->harness().hud().status, QString("上传成功!"));
    QCOMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Success);
    // After success the panel hides, the bar resets to 0 and the form can be used again.
    QVERIFY(!m_host->photo->progressbgview()->isVisible());
    QCOMPARE(m_host->photo->progressView()->value(), 0);
    QVERIFY(m_host->scrollView->isEnabled());
    // The panel followed the upload to its end, then the bar went back to 0 for the next one.
    QCOMPARE(m_host->photo->progressLabel()->text(), QString("上传中... 100%"));
    // Non-null only if photoStored fired and created the spy.
    QVERIFY(progress);
    QList<int> values;
    // Each valueChanged emission carries the new value as its only argument.
    for (const QList<QVariant> &change : std::as_const(*progress))
        values << change.at(0).toInt();
    // The bar's maximum must be among the values and 0 the last, so it reached its end before
    // being reset; on failure the message gives how many values were seen.
    QVERIFY2(values.contains(m_host->photo->progressView()->maximum()),
             qPrintable(QString::number(values.size())));
    QCOMPARE(values.last(), 0);
}

// The picture is decoded, scaled, encoded and written on the processing queue: while it is busy, the UI
// thread runs on under the touch-blocking HUD, and nothing is written or sent.
void TestLicencePhotoUpload::processingWaitsOffTheUiThreadUnderTheHud() {
    // The one-second delay keeps any request that did start visible; none must start while the
    // queue is held.
    m_fixture->backend().setReply(
        "/mt/fileUpload",
        AccountScreenFixture::reply("success", {{"msg", "/upload/licence/4.png"}}).delayed(1000));
    const QString file = m_pictures.filePath("busy.png");
    QVERIFY(picture(300, 200).save(file));
    // Removed first so the later existence check proves nothing was written while the queue was
    // held.
    QFile::remove(LicencePhotoUpload::licenceFilePath());
    BusyQueue queue;
    pickFile(file);
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("正在处理..."));
    QVERIFY(m_fixture->harness().hud().blocksTouches);
    // After 100 ms of event processing the HUD text is unchanged, and no file, panel or request
    // exists yet.
    AppHarness::settle(100);
    QCOMPARE(m_fixture->harness().hud().status, QString("正在处理..."));
    QVERIFY(!QFile::exists(LicencePhotoUpload::licenceFilePath()));
    // The progress panel is created lazily and stays null until a photo has been stored.
    QVERIFY(!m_host->photo->progressbgview());
    QCOMPARE(m_fixture->backend().requestCount(), 0);

    // Created before release so the signal cannot be missed.
    QSignalSpy stored(m_host->photo, &LicencePhotoUpload::photoStored);
    queue.release();
    QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 1, 5000);
    // 300x200 halves to 150x100.
    QCOMPARE(QImage(LicencePhotoUpload::licenceFilePath()).size(), QSize(150, 100));
    QVERIFY(!ProgressHUD::isShowing());
    QVERIFY(m_host->photo->progressbgview()->isVisible());
}

// A link where the stored photo belongs is moved aside: what it points at keeps its bytes.
void TestLicencePhotoUpload::aLinkInThePhotosPlaceIsNotWrittenThrough() {
    m_fixture->backend().setReply("/mt/fileUpload",
                                  AccountScreenFixture::reply("success", {{"msg", "/upload/licence/3.png"}}));
    const QString victim = m_pictures.filePath("theirs.txt");
    QFile theirs(victim);
    QVERIFY(theirs.open(QIODevice::WriteOnly));
    theirs.write("their bytes");
    theirs.close();
    QFile::remove(LicencePhotoUpload::licenceFilePath());
    // The photo's path becomes a symbolic link to a file in the test's own folder.
    QVERIFY(QFile::link(victim, LicencePhotoUpload::licenceFilePath()));
    const QString file = m_pictures.filePath("linked.png");
    QVERIFY(picture(300, 200).save(file));
    QSignalSpy stored(m_host->photo, &LicencePhotoUpload::photoStored);
    pickFile(file);
    QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 1, 5000);
    // Writing is reported successful even with the link in place.
    QVERIFY(stored.first().first().toBool());
    // The path now holds a regular file with the new picture, and the link's target keeps its
    // text.
    QVERIFY(!QFileInfo(LicencePhotoUpload::licenceFilePath()).isSymLink());
    QCOMPARE(QImage(LicencePhotoUpload::licenceFilePath()).size(), QSize(150, 100));
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    QCOMPARE(theirs.readAll(), QByteArray("their bytes"));
}

// A photo that cannot be stored (a folder stands where the file belongs) is not sent: the failure shows,
// the form stays usable, and the photo uploaded before stays the one the screen names.
void TestLicencePhotoUpload::aPhotoThatCannotBeWrittenIsNotSent() {
    m_fixture->backend().setReply("/mt/fileUpload",
                                  AccountScreenFixture::reply("success", {{"msg", "/upload/licence/1.png"}}));
    // A first successful upload sets the earlier path that must survive.
    pick(picture(100, 80));
    QTRY_COMPARE(m_host->photo->serviceImagePath(), QString("/upload/licence/1.png"));
    // Waits for the success HUD to go, so the HUD read later belongs to this pick.
    QTRY_VERIFY(!m_fixture->harness().hud().showing);
    // Only requests made after this point are counted below.
    m_fixture->backend().clearRequests();

    // A non-empty folder at the photo's path makes writing the file there fail.
    QVERIFY(QFile::remove(LicencePhotoUpload::licenceFilePath()));
    QVERIFY(QDir().mkpath(LicencePhotoUpload::licenceFilePath() + "/in-the-way"));
    QSignalSpy stored(m_host->photo, &LicencePhotoUpload::photoStored);
    // Holding the queue lets the clock be frozen before the result arrives.
    BusyQueue queue;
    pick(picture(100, 80, Qt::red));
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("正在处理..."));
    // With the clock frozen, the HUD's display time can be read exactly.
    AppHarness::freezeClock();
    Clock::setScale(3600.0); // the failure shows until the test has looked at it
    queue.release();
    QVERIFY(stored.wait(5000));
    QCOMPARE(stored.first().first().toBool(), false);
    QCOMPARE(m_fixture->harness().hud().status, QString("上传失败!"));
    QCOMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    // 2.0 seconds is the display time set for the failure HUD.
    QCOMPARE(AppHarness::hudSeconds(), 2.0);
    // Lets any work that would follow the failure run before checking that nothing was sent.
    AppHarness::settle();
    QCOMPARE(m_fixture->backend().requests("/mt/fileUpload").size(), 0);
    QVERIFY(!m_host->photo->progressbgview()->isVisible());
    QVERIFY(m_host->scrollView->isEnabled());
    QCOMPARE(m_host->photo->serviceImagePath(), QString("/upload/licence/1.png"));
    QCOMPARE(m_host->imageInfo->text(), QString("营业执照已上传"));
    // The folder in the way is left as it was.
    QVERIFY(QFileInfo(LicencePhotoUpload::licenceFilePath() + "/in-the-way").isDir());
}

// A screen closed while its photo is processed sends nothing and leaves no HUD behind.
void TestLicencePhotoUpload::closedScreenIgnoresTheProcessedPhoto() {
    const QString file = m_pictures.filePath("closed.png");
    QVERIFY(picture(300, 200).save(file));
    BusyQueue queue;
    pickFile(file);
    QTRY_COMPARE(m_fixture->harness().hud().status, QString("正在处理..."));
    // Popped without animation.
    m_host->navigationController()->popViewController(false);
    // The QPointer turns null once the screen is deleted, so the screen is gone before the queued
    // work finishes.
    QTRY_VERIFY(!m_host);
    queue.release();
    // Waits for the processing task itself, then lets any result it posts be delivered.
    LicencePhotoUpload::processingQueue()->waitForDone();
    AppHarness::settle(200);
    QVERIFY(!m_fixture->harness().hud().showing);
    QCOMPARE(m_fixture->backend().requests("/mt/fileUpload").size(), 0);
}

// Each row gives the HTTP status and body of the second upload and the HUD text expected: a 200
// that is not a success with a string path shows the upload failure, a 500 shows the network
// message.
void TestLicencePhotoUpload::failedUploadKeepsTheEarlierPath_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("hud");
    QTest::newRow("fail") << 200 << QByteArray(R"({"result":"fail","msg":"x"})") << "上传失败!";
    QTest::newRow("success without a path") << 200 << QByteArray(R"({"result":"success"})") << "上传失败!";
    QTest::newRow("success with a number")
        << 200 << QByteArray(R"({"result":"success","msg":7})") << "上传失败!";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "上传失败!";
    QTest::newRow("server error") << 500 << QByteArray("down") << "网络超时,请重试!";
}

void TestLicencePhotoUpload::failedUploadKeepsTheEarlierPath() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, hud);
    // The first upload succeeds and sets the path that must survive.
    m_fixture->backend().setReply("/mt/fileUpload",
                                  AccountScreenFixture::reply("success", {{"msg", "/upload/licence/1.png"}}));
    pick(picture(100, 80));
    QTRY_COMPARE(m_host->photo->serviceImagePath(), QString("/upload/licence/1.png"));

    // Replaces the reply for the second pick only.
    m_fixture->backend().setReply("/mt/fileUpload",
                                  FakeBackend::Reply::raw(status, body, "application/json"));
    QSignalSpy stored(m_host->photo, &LicencePhotoUpload::photoStored);
    pick(picture(100, 80, Qt::red));
    // Waits for the second photo to be stored, then for the HUD of its upload.
    QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 1, 5000);
    QTRY_COMPARE(m_fixture->harness().hud().status, hud);
    QCOMPARE(m_fixture->harness().hud().mark, ProgressHUD::Mark::Error);
    // The path, the line edit text and the unlocked form from the first upload survive every row.
    QCOMPARE(m_host->photo->serviceImagePath(), QString("/upload/licence/1.png"));
    QCOMPARE(m_host->imageInfo->text(), QString("营业执照已上传"));
    QVERIFY(m_host->scrollView->isEnabled());
    QVERIFY(!m_host->photo->progressbgview()->isVisible());
}

void TestLicencePhotoUpload::notAnImageIsIgnored() {
    // A movie media type with a null image: the picker is presented once, yet no HUD, request or
    // progress panel follows.
    pick(QImage(), "public.movie");
    AppHarness::settle(200);
    QCOMPARE(m_presented.size(), 1);
    QVERIFY(!m_fixture->harness().hud().showing);
    QCOMPARE(m_fixture->backend().requestCount(), 0);
    QVERIFY(!m_host->photo->progressbgview());
}

void TestLicencePhotoUpload::cancelledPickerSendsNothing() {
    // The picker returns nothing, so no request is made and the service path stays empty.
    m_cancel = true;
    pick(QImage());
    AppHarness::settle(200);
    QCOMPARE(m_fixture->backend().requestCount(), 0);
    QVERIFY(m_host->photo->serviceImagePath().isEmpty());
}

void TestLicencePhotoUpload::previewWithoutAPhoto() {
    // With no service path the preview action raises an alert instead of opening.
    m_host->photo->PreviewimageAction();
    QCOMPARE(m_fixture->alertText(), QString("请先上传照片!"));
    // isShow reads -1 while hidden and 0 while shown, as every preview test reads it.
    QCOMPARE(m_host->photo->imagePreview()->isShow(), -1);
}

void TestLicencePhotoUpload::previewTogglesAndShowsTheServedPicture() {
    const QImage served = picture(200, 100, QColor(10, 200, 10));
    // Served at the service path itself, which the preview requests.
    m_fixture->backend().setReply("/upload/licence/5.png",
                                  FakeBackend::Reply::raw(200, pngOf(served), "image/png"));
    // Set directly, with no upload.
    m_host->photo->setServiceImagePath("/upload/licence/5.png");
    UploadImagePreview *preview = m_host->photo->imagePreview();

    m_host->photo->PreviewimageAction();
    QCOMPARE(preview->isShow(), 0);
    QVERIFY(preview->isVisible());
    // The preview covers the whole host screen.
    QCOMPARE(preview->geometry(), m_host->rect());
    QLabel *image = preview->imageview();
    QVERIFY(image);
    // The served picture is fetched with GET, then shown in the label.
    QCOMPARE(m_fixture->waitForRequest("/upload/licence/5.png").method, QByteArray("GET"));
    QTRY_VERIFY(!image->pixmap().isNull());
    const QImage shown = image->pixmap().toImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(10, 200, 10));

    // The wheel zooms (1.0 to 2.0) and a drag moves the zoomed photo; neither hides it.
    QWidget *viewport = preview->mainView()->viewport();
    // Fifteen 120-unit wheel notches, after which the zoom reads exactly 2.0.
    for (int step = 0; step < 15; ++step) {
        QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
    QCOMPARE(preview->zoomScale(), 2.0);
    const int before = preview->mainView()->horizontalScrollBar()->value();
    // Press at x 200 and move to x 150 with the button held: the horizontal scroll value grows by
    // the 50 pixels moved.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 200));
    QMouseEvent drag(QEvent::MouseMove, QPointF(150, 200), viewport->mapToGlobal(QPointF(150, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 200));
    QCOMPARE(preview->mainView()->horizontalScrollBar()->value(), before + 50);
    QCOMPARE(preview->isShow(), 0);

    // A tap hides it; the next press shows the same views again.
    QTest::mouseClick(preview->mainView()->viewport(), Qt::LeftButton);
    // A click on the viewport hides the preview.
    QCOMPARE(preview->isShow(), -1);
    QTRY_VERIFY(!preview->isVisible());
    m_host->photo->PreviewimageAction();
    QCOMPARE(preview->isShow(), 0);
    // Showing it again reuses the same label.
    QCOMPARE(preview->imageview(), image);
    QVERIFY(preview->isVisible());
    // A second press while shown hides it.
    m_host->photo->PreviewimageAction();
    QCOMPARE(preview->isShow(), -1);
}

void TestLicencePhotoUpload::escapeClosesThePreviewAndOnlyThePreview() {
    m_host->photo->setServiceImagePath("/upload/licence/5.png");
    UploadImagePreview *preview = m_host->photo->imagePreview();
    m_host->photo->PreviewimageAction();
    QCOMPARE(preview->isShow(), 0);
    // Makes the host window active so the key event is delivered to it.
    QApplication::setActiveWindow(m_host->window());
    // Sent to the focus widget when there is one, otherwise to the window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_host->window(),
                    Qt::Key_Escape);
    QCOMPARE(preview->isShow(), -1);
    QTRY_VERIFY(!preview->isVisible());
    // The host screen is still on top, so Escape did not also navigate back.
    QCOMPARE(m_fixture->top(), m_host.data());
}

// The press that shows the preview decodes nothing: the local file, then the back end's photo, arrive from
// a worker, reduced to what the largest zoom shows. Shown again, the same picture is there at once; a new
// picture replaces it.
void TestLicencePhotoUpload::previewDecodesOffTheUiThreadOncePerPicture() {
    // Centre pixel of the label's pixmap, or an invalid QColor while nothing is shown, so QTRY
    // comparisons just wait.
    const auto centre = [](const QLabel *label) {
        const QImage shown = label->pixmap().toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    // The local file is red, the back end's photo green and 3000x2000.
    const QString local = m_pictures.filePath("yyzz.png");
    QVERIFY(picture(600, 400, QColor(200, 10, 10)).save(local));
    FakeBackend::Reply photo =
        FakeBackend::Reply::raw(200, pngOf(picture(3000, 2000, QColor(10, 200, 10))), "image/png");
    // The 300 ms delay makes the local picture arrive before the back end's.
    photo.delayMs = 300;
    m_fixture->backend().setReply("/upload/licence/6.png", photo);
    UploadImagePreview *preview = m_host->photo->imagePreview();

    // Each BtnTouch toggles the preview; this one shows it.
    preview->BtnTouch("/upload/licence/6.png", local);
    QLabel *image = preview->imageview();
    // Right after the press the label is still empty.
    QVERIFY(image->pixmap().isNull());
    QTRY_COMPARE(centre(image), QColor(200, 10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(centre(image), QColor(10, 200, 10), 5000);
    const QSize area = preview->mainView()->size();
    // The 3000x2000 photo arrives reduced to fit the view area.
    QVERIFY(image->pixmap().width() <= area.width() && image->pixmap().height() <= area.height());

    // Hide, then show again: the green photo is there with no wait.
    preview->BtnTouch("/upload/licence/6.png", local);
    QCOMPARE(preview->isShow(), -1);
    preview->BtnTouch("/upload/licence/6.png", local);
    QCOMPARE(centre(image), QColor(10, 200, 10));

    // A new pick rewrites the local file and uploads a new photo.
    preview->BtnTouch("/upload/licence/6.png", local);
    // Rewrites the local file while hidden, then shows with a new service path.
    QVERIFY(picture(640, 400, QColor(10, 10, 200)).save(local));
    // The new photo is yellow and 500x300; the rewritten local file is blue.
    m_fixture->backend().setReply(
        "/upload/licence/7.png",
        FakeBackend::Reply::raw(200, pngOf(picture(500, 300, QColor(200, 200, 10))), "image/png"));
    preview->BtnTouch("/upload/licence/7.png", local);
    // Right after the press the previous photo is no longer shown.
    QVERIFY(centre(image) != QColor(10, 200, 10));
    QTRY_COMPARE(centre(image), QColor(200, 200, 10));
}

// The local placeholder is read from a pipe that holds all of its picture but the end until the back end's
// photo shows: the placeholder finishes last and never takes the photo's place. Without a photo from the
// back end the same placeholder shows once its picture is whole.
void TestLicencePhotoUpload::aLatePlaceholderNeverReplacesTheServedPhoto_data() {
    QTest::addColumn<bool>("served");
    QTest::newRow("photo from the back end") << true;
    QTest::newRow("no photo from the back end") << false;
}

void TestLicencePhotoUpload::aLatePlaceholderNeverReplacesTheServedPhoto() {
    QFETCH(bool, served);
    const auto centre = [](const QLabel *label) {
        const QImage shown = label->pixmap().toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    // A named pipe stands where the local picture is read from.
    const QString pipe = m_pictures.filePath("late-yyzz.png");
    QFile::remove(pipe);
    // 0600 lets only the test's user read and write it.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opened read-write so the open does not block waiting for a reader, and while this descriptor
    // stays open a reader sees no end of file.
    int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    // However the test ends, the reader waiting on the pipe gets to its end.
    const auto release = qScopeGuard([&writer] {
        // Skipped when the test has already closed it.
        if (writer >= 0)
            ::close(writer);
        QThreadPool::globalInstance()->waitForDone();
    });
    // All but its closing chunk: the reader knows the picture and waits for its end.
    const QByteArray placeholder = pngOf(picture(600, 400, QColor(200, 10, 10)));
    // 12 bytes is the size of the IEND chunk, length, type and CRC, with which every PNG ends.
    const qsizetype head = placeholder.size() - 12;
    // The reader then has all but the end and keeps waiting.
    QCOMPARE(::write(writer, placeholder.constData(), size_t(head)), ssize_t(head));
    // Served as a green 500x300 PNG, or answered 404.
    m_fixture->backend().setReply(
        "/upload/licence/8.png",
        served ? FakeBackend::Reply::raw(200, pngOf(picture(500, 300, QColor(10, 200, 10))), "image/png")
               : FakeBackend::Reply::raw(404, "gone"));
    // The photo seen before is at hand at once: while the placeholder still waits for its end (a reader
    // that waits holds every image reader of the process), the photo only needs fitting.
    bool answered = false;
    // Loading through the shared loader first puts the photo, or its failure, in the cache before
    // the preview asks.
    ImageLoader::shared().load(UploadImagePreview::imageUrl("/upload/licence/8.png"), this,
                               [&answered, served](const QImage &loaded) {
                                   answered = true;
                                   QCOMPARE(loaded.isNull(), !served);
                               });
    // Waits for the loader to answer before opening the preview.
    QTRY_VERIFY(answered);
    UploadImagePreview *preview = m_host->photo->imagePreview();
    // The pipe is given as the local picture.
    preview->BtnTouch("/upload/licence/8.png", pipe);
    QLabel *image = preview->imageview();
    if (served)
        QTRY_COMPARE_WITH_TIMEOUT(centre(image), QColor(10, 200, 10), 10000);

    // Once the placeholder's reader has the pipe open beside the test, its end comes.
    const auto pipeOpenings = [&pipe] {
        int openings = 0;
        for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
            openings += fd.symLinkTarget() == pipe ? 1 : 0;
        return openings;
    };
    // Only then is the rest written, so the end reaches a reader that is waiting.
    QTRY_VERIFY_WITH_TIMEOUT(pipeOpenings() >= 2, 10000);
    // The remaining 12 bytes; closing the writer afterwards gives the reader end of file.
    QCOMPARE(::write(writer, placeholder.constData() + head, 12), ssize_t(12));
    ::close(std::exchange(writer, -1));
    // Waits for the reader's task to finish.
    QThreadPool::globalInstance()->waitForDone();
    AppHarness::settle();
    // With a served photo, the finished placeholder leaves it in place; without one, the red
    // placeholder appears.
    if (served) {
        QCOMPARE(centre(image), QColor(10, 200, 10));
    } else {
        QTRY_COMPARE(centre(image), QColor(200, 10, 10));
    }
}

// The preview shown again after a new pick rewrote the local photo in the same place shows the new one,
// also when the back end's photo cannot be loaded and the file's size did not change.
void TestLicencePhotoUpload::aRewrittenLocalPhotoIsShownAfresh() {
    const auto centre = [](const QLabel *label) {
        const QImage shown = label->pixmap().toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    // The back end answers 404, so only the local file can be shown.
    m_fixture->backend().setReply("/upload/licence/9.png", FakeBackend::Reply::raw(404, "gone"));
    // The local file is the stored photo's own path.
    const QString local = LicencePhotoUpload::licenceFilePath();
    QVERIFY(picture(300, 200, QColor(10, 10, 200)).save(local));
    // Recorded to show the rewrite keeps the size.
    const qint64 size = QFileInfo(local).size();
    UploadImagePreview *preview = m_host->photo->imagePreview();
    preview->BtnTouch("/upload/licence/9.png", local);
    // The blue picture shows, then the preview is hidden.
    QTRY_COMPARE(centre(preview->imageview()), QColor(10, 10, 200));
    preview->BtnTouch("/upload/licence/9.png", local);
    QCOMPARE(preview->isShow(), -1);

    // Rewritten a moment later (a new pick), to a file of the same size.
    QVERIFY(picture(300, 200, QColor(200, 200, 10)).save(local));
    // Same dimensions and a single colour give a PNG of the same size.
    QCOMPARE(QFileInfo(local).size(), size);
    QFile file(local);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Moves the modification time a second forward, so path and size stay the same and the time
    // alone differs.
    QVERIFY(file.setFileTime(QFileInfo(local).lastModified().addSecs(1), QFileDevice::FileModificationTime));
    file.close();
    preview->BtnTouch("/upload/licence/9.png", local);
    QCOMPARE(preview->isShow(), 0);
    // The preview shows at once and then takes the new yellow picture.
    QTRY_COMPARE(centre(preview->imageview()), QColor(200, 200, 10));
}

// Only a path starting with a single slash is accepted; relative paths, a leading double slash, a
// full URL, a slash followed by a backslash and the empty string give an invalid URL.
void TestLicencePhotoUpload::previewUrlStaysOnTheImageHost_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("absolute path") << "/upload/licence/5.png" << true;
    QTest::newRow("no leading slash") << "upload/licence/5.png" << false;
    QTest::newRow("other host") << "//evil.example/x.png" << false;
    QTest::newRow("full url") << "http://evil.example/x.png" << false;
    QTest::newRow("backslashes") << "/\\evil.example/x.png" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLicencePhotoUpload::previewUrlStaysOnTheImageHost() {
    QFETCH(QString, path);
    QFETCH(bool, valid);
    // A valid result must be the image base URL with the path appended unchanged.
    const QUrl url = UploadImagePreview::imageUrl(path);
    QCOMPARE(url.isValid(), valid);
    if (valid) {
        // Checks the exact string, not only that it is valid.
        QCOMPARE(url.toString(), AppState::instance().imageBaseUrl + path);
    }
}

// Creates the application object the widgets need and runs every private slot.
QTEST_MAIN(TestLicencePhotoUpload)
#include "tst_licencephotoupload.moc"
