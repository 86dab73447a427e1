#include "app/SessionLogout.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "platform/camera/CameraSource.h"
#include "platform/camera/FrameDecodeWorker.h"
#include "platform/device/ScanFeedback.h"
#include "platform/device/UserDefaults.h"
#include "platform/device/Vibrator.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/Storyboard.h"
#include "store/DatabaseUtil.h"
#include "tests/support/RequiredService.h"
#include "tests/support/app/DatabaseSettle.h"
#include "tests/support/app/HeldDatabaseFile.h"
#include "tests/support/frames/SyntheticFrame.h"
#include "tests/support/launch/LaunchedApp.h"
#include "ui/points/PointsScenes.h"
#include "ui/points/centre/IntegralViewController.h"
#include "ui/points/scan/ScanCodeViewController.h"
#include "ui/shell/login/LoginViewController.h"

#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QMediaDevices>
#include <QMutex>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVideoSink>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const QString code = QStringLiteral("69012345678901234567");
const QString userId = QStringLiteral("7");

QJsonObject replyNaming(const QString &barCode) {
    return QJsonObject{{"result", "success"},
                       {"msg", ""},
                       {"obj", QJsonObject{{"codes", QJsonArray{QJsonObject{{"barCode", barCode}}}}}}};
}

// Stands in for the screens the scan screen opens, so that each test sees only the scan screen at work.
class StandInScreen : public ViewController {
    Q_OBJECT
};

// The texts a label showed, each as it came into view: a message that is shown and hidden again before the
// test looks is still seen.
class ShownTexts : public QObject {
public:
    explicit ShownTexts(QLabel *label)
        : m_label(label) {
        label->installEventFilter(this);
    }
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show)
            texts << m_label->text();
        return false;
    }

private:
    QLabel *m_label;
};

// The database's log lines while it exists, each with whether the UI thread wrote it (the thread that met
// the held file and waited for it).
class DatabaseLines {
public:
    DatabaseLines() { m_previous = qInstallMessageHandler(&DatabaseLines::keep); }
    ~DatabaseLines() { qInstallMessageHandler(m_previous); }
    DatabaseLines(const DatabaseLines &) = delete;
    DatabaseLines &operator=(const DatabaseLines &) = delete;

    static QStringList onUiThread() { return lines(true); }
    static QStringList elsewhere() { return lines(false); }

private:
    static QStringList lines(bool uiThread) {
        QMutexLocker lock(&mutex());
        return kept().value(uiThread);
    }
    static QMutex &mutex() {
        static QMutex m;
        return m;
    }
    static QHash<bool, QStringList> &kept() {
        static QHash<bool, QStringList> k;
        return k;
    }
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message) {
        if (!message.startsWith(QLatin1String("database:")))
            return;
        QMutexLocker lock(&mutex());
        kept()[QThread::currentThread() == qApp->thread()] << message;
    }
    QtMessageHandler m_previous;
};

// A small tmpfs of its own mounted over a folder, which can be filled to its last byte and emptied again.
// Lazily unmounted when it goes, so that it never outlives the test.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString &folder)
        : m_folder(QFile::encodeName(folder)) {
        m_mounted =
            ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") == 0;
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }

    // Writes a file until the file system has no byte left; true when a write was refused for want of space.
    bool fill() {
        const int fd = ::open(filler().constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    void empty() { ::unlink(filler().constData()); }

private:
    QByteArray filler() const { return m_folder + "/filler"; }

    QByteArray m_folder;
    bool m_mounted = false;
    QString m_error;
};
} // namespace

class TestScanCodeViewController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void regionInsetByScreenMode_data();
    void regionInsetByScreenMode();
    void loadsWithTitleBalanceAndRegion();
    void withoutCameraShowsTheAccessAlert();

    void heldCodeIsStoredAndSentOnce();
    void codeOutsideTheRegionIsNotTaken();
    void cameraCodeChecks_data();
    void cameraCodeChecks();
    void offlineScanningWithoutNetworkStoresAndFailsQuietly();
    void withoutNetworkAndOfflineOffNothingIsStored();
    void databaseFailureShowsScanFailed_data();
    void databaseFailureShowsScanFailed();
    void fullFileSystemSaysScanFailedNeverSuccess();
    void heldFileSaysScanFailedWithoutHoldingTheScreen();
    void everyHeldCopyOfTheCodeIsADuplicate_data();
    void everyHeldCopyOfTheCodeIsADuplicate();
    void codeTypedWhileAScanIsStoredSendsEachItsOwn();
    void replyNamingAnotherCodeMarksThatCode();
    void replyMarksTheCodeSentAfterTheScreenIsGone();
    void feedbackFollowsTheSettings_data();
    void feedbackFollowsTheSettings();

    void manualEntryOfNineteenDigitsShowsHudThenDialogAgain();
    void manualFieldTakesDigitsOnlyUpToTwenty();
    void manualEntryStoresAndSendsWithoutArming();
    void sessionValuesReachTheRecordAndRequestAsText_data();
    void sessionValuesReachTheRecordAndRequestAsText();
    void manualDuplicateSendsNothing();
    void manualEntryWithoutNetworkShowsAndHidesTheMessage();

    void timersPauseWhileHiddenAndRearmOnReturn();
    void scanLineSweepsDownAndUp();
    void buttonsPerformTheirSegues_data();
    void buttonsPerformTheirSegues();

    void keyboardWedgeScannerTakesTheCameraRoad_data();
    void keyboardWedgeScannerTakesTheCameraRoad();

    void balanceBelongsToTheLoggedInAccount_data();
    void balanceBelongsToTheLoggedInAccount();
    void freshAccountsBalanceIsRead_data();
    void freshAccountsBalanceIsRead();

private:
    // A new application launched over the data folder as it stands, with the session and the stand-ins.
    void launchApp();
    // Types the code into the manual-entry dialog and presses 确定, without running the event loop.
    void typeCode(ScanCodeViewController *screen, const QString &typed);
    // Types the phone and the password into the login screen and clicks 登录, as a user does; waits for
    // the home page.
    void logIn(LoginViewController *login, const QString &phone);
    // Types the text and Enter as keys of the keyboard, gapMs apart on the injected clock, to whatever has
    // the focus (the window when nothing has).
    void typeKeys(const QString &text, int gapMs);
    // The scan screen pushed over the screen on top.
    ScanCodeViewController *openScanScreen();
    // A new scan screen on top of a stand-in root, loaded and shown; the camera-access alert is closed.
    ScanCodeViewController *pushScreen();
    void pushFrame(const QImage &picture);
    QImage pictureWithCodeInRegion(const QString &text = code) const;
    int storedCount(int state) const;
    void setSession();

    std::unique_ptr<LaunchedApp> m_app;
    QPointer<ScanCodeViewController> m_screen;
};

void TestScanCodeViewController::initTestCase() {
    LaunchedApp::assumeWiFi();
}

void TestScanCodeViewController::init() {
    m_app = std::make_unique<LaunchedApp>(0.05); // arming every 100 ms, HUD and hiding delays shrunk alike
    launchApp();
}

void TestScanCodeViewController::launchApp() {
    QVERIFY(m_app->launch());
    AppState::instance().networkReachable = true;
    setSession();

    Storyboard::main().clear();
    registerPointsScenes();
    for (const QString &scene :
         {QStringLiteral("IntegralRuleViewController"), QStringLiteral("CodeRecordViewController"),
          QStringLiteral("SettingTableViewController")})
        Storyboard::main().registerScene(scene, [] { return new StandInScreen; });
    Vibrator::resetCount();
    m_app->backend().setReply("/mt/s",
                              FakeBackend::Reply::json(QJsonObject{{"result", "fail"}, {"msg", "x"}}));
}

void TestScanCodeViewController::cleanup() {
    delete m_screen;
    m_app.reset();
    QLocale::setDefault(QLocale::c());
}

void TestScanCodeViewController::setSession() {
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue("userId", userId);
    defaults.setValue("terminalCode", "T1");
    defaults.setValue("collect_code", "C9");
    defaults.setValue("collect_id", 42);
    defaults.setValue("unique_id", "U1");
    defaults.setValue("shop_uuid", "S1");
    // "master_code" left out: the request carries an empty text for it
    defaults.setValue("banlance", "120");
    defaults.setValue("isVoice", true);
}

ScanCodeViewController *TestScanCodeViewController::pushScreen() {
    m_app->harness().setRoot(new StandInScreen);
    m_screen = new ScanCodeViewController();
    m_app->harness().navigationController()->pushViewController(m_screen, false);
    AppHarness::settle();
    if (QMediaDevices::videoInputs().isEmpty()) {
        m_app->harness().waitForAlert();
        m_app->harness().pressAlertButton("确定");
    }
    return m_screen;
}

QImage TestScanCodeViewController::pictureWithCodeInRegion(const QString &text) const {
    const QRect region = m_screen->cameraSource()->frameRegion(SyntheticFrame::cameraSize);
    return SyntheticFrame::withCode(text, region.adjusted(6, 60, -6, -60));
}

void TestScanCodeViewController::pushFrame(const QImage &picture) {
    FrameDecodeWorker *worker = m_screen->cameraSource()->worker();
    const qint64 before = worker->decodedFrames();
    m_screen->cameraSource()->videoSink()->setVideoFrame(SyntheticFrame::toVideoFrame(picture));
    QTRY_VERIFY(worker->decodedFrames() > before);
    AppHarness::settle(); // the report crosses to the main thread
}

int TestScanCodeViewController::storedCount(int state) const {
    settleDatabase();
    return int(DatabaseUtil().SearchCodeRecord(state, userId, "T1").size());
}

void TestScanCodeViewController::regionInsetByScreenMode_data() {
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("inset");
    QTest::newRow("750 x 1334") << QSize(750, 1334) << 48;
    QTest::newRow("1242 x 2208") << QSize(1242, 2208) << 68;
    QTest::newRow("landscape 1334 x 750") << QSize(1334, 750) << 20;
    QTest::newRow("desktop") << QSize(1920, 1080) << 20;
    QTest::newRow("no mode") << QSize() << 20;
}

void TestScanCodeViewController::regionInsetByScreenMode() {
    QFETCH(QSize, pixels);
    QFETCH(int, inset);
    QCOMPARE(ScanCodeViewController::regionInset(pixels), inset);
}

void TestScanCodeViewController::loadsWithTitleBalanceAndRegion() {
    ScanCodeViewController *screen = pushScreen();
    QCOMPARE(screen->title(), QString("扫描条码"));
    QCOMPARE(screen->integralLabel()->text(), QString("可用积分:120"));
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requestCount(), 0); // a stored balance is not read again
    QVERIFY(screen->isScan());
    QVERIFY(screen->flashlightOff());
    QVERIFY(screen->navigationItem()->leftBarButtonItem());

    const QSizeF view = screen->size();
    const QRectF region = screen->cameraSource()->regionOfInterest();
    // The phone window counts as a 750 x 1334 screen.
    QCOMPARE(region, ScanCodeViewController::regionOfInterest(view, 48));
    QCOMPARE(region.x() * view.height(), 110.0);
    QCOMPARE(region.width() * view.height(), 230.0);
    QCOMPARE(region.height() * view.width(), 280.0);
    // The scan frame covers the searched region.
    QCOMPARE(QRectF(screen->bgImageView()->geometry()),
             QRectF(region.y() * view.width(), region.x() * view.height(), region.height() * view.width(),
                    region.width() * view.height()));
    QCOMPARE(screen->bottomView()->geometry(), QRect(0, screen->height() - 80, screen->width(), 80));
    QCOMPARE(screen->inputButton()->width(), int(screen->width() / 3.0 - 0.5));
}

void TestScanCodeViewController::withoutCameraShowsTheAccessAlert() {
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    m_app->harness().setRoot(new StandInScreen);
    m_screen = new ScanCodeViewController();
    m_app->harness().navigationController()->pushViewController(m_screen, false);
    AlertView *alert = m_app->harness().waitForAlert();
    QVERIFY(alert);
    QCOMPARE(alert->message(), QString("请在iPhone的“设置-隐私-相机”选项中，允许积点通访问您的相机"));
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    QCOMPARE(m_app->harness().topViewController(), m_screen.data());
    // The torch does nothing without a camera.
    m_screen->FlashlightAction();
    QVERIFY(m_screen->flashlightOff());
}

void TestScanCodeViewController::heldCodeIsStoredAndSentOnce() {
    QLocale::setDefault(QLocale(QLocale::German)); // a decimal comma must not reach the request
    AppState::instance().currentLatitude = 31.2345678;
    AppState::instance().currentLongitude = 121.5;
    m_app->backend().setReply("/mt/s", FakeBackend::Reply::json(replyNaming(code)));
    ScanCodeViewController *screen = pushScreen();
    const QImage picture = pictureWithCodeInRegion();
    screen->scanTimer()->stop(); // no re-arming until the test lets the timer run again

    pushFrame(picture);
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功");
    QVERIFY(screen->alertLabel()->isVisible());
    QVERIFY(!screen->isScan());
    QTRY_COMPARE(storedCount(1), 1);
    QCOMPARE(screen->feedback()->soundCount(), 1);

    const QList<RecordedRequest> requests = m_app->backend().requests("/mt/s");
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests.first().signValid());
    const QJsonObject fields = requests.first().fields;
    const QString today = Clock::now().toLocalTime().date().toString("yyyy-MM-dd");
    QCOMPARE(fields.value("codes").toArray(), (QJsonArray{QJsonObject{{"barCode", code}, {"time", today}}}));
    QCOMPARE(fields.value("storeLatitude").toString(), QString("31.234568"));
    QCOMPARE(fields.value("storeLongitude").toString(), QString("121.500000"));
    QCOMPARE(fields.value("userId").toString(), userId);
    QCOMPARE(fields.value("terminalCode").toString(), QString("T1"));
    QCOMPARE(fields.value("collect_code").toString(), QString("C9"));
    QCOMPARE(fields.value("collect_id").toInt(), 42);
    QCOMPARE(fields.value("unique_id").toString(), QString("U1"));
    QCOMPARE(fields.value("shop_uuid").toString(), QString("S1"));
    QCOMPARE(fields.value("master_code").toString(), QString(""));

    // Still in front of the camera before the next re-arming: ignored.
    pushFrame(picture);
    pushFrame(picture);
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功");
    QCOMPARE(storedCount(0) + storedCount(1), 1);

    // The first frame after the tick finds the record.
    screen->scanTimer()->start();
    QTRY_VERIFY(screen->isScan());
    pushFrame(picture);
    QCOMPARE(screen->alertLabel()->text(), code + "重复扫描");
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requests("/mt/s").size(), 1);
    QCOMPARE(screen->feedback()->soundCount(), 1);
}

void TestScanCodeViewController::codeOutsideTheRegionIsNotTaken() {
    ScanCodeViewController *screen = pushScreen();
    const QRect region = screen->cameraSource()->frameRegion(SyntheticFrame::cameraSize);
    // Below the region, still inside the part of the frame the preview shows.
    const QRect below(region.left(), region.bottom() + 40, region.width(), 160);
    QVERIFY(below.bottom() < SyntheticFrame::cameraSize.height());
    pushFrame(SyntheticFrame::withCode(code, below.adjusted(6, 30, -6, -30)));
    QVERIFY(!screen->alertLabel()->isVisible());
    QVERIFY(screen->isScan());
    QCOMPARE(storedCount(0), 0);
}

void TestScanCodeViewController::cameraCodeChecks_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<QString>("message");
    const QString wrongKind = "请扫码全数字类型条码";
    const QString wrongLength = "该条码不符合20位标准";
    QTest::newRow("letter in 20") << "6901234567890123456A" << true << wrongKind;
    QTest::newRow("letter in 20, disarmed") << "A9012345678901234567" << false << wrongKind;
    QTest::newRow("full-width digit") << QString("6901234567890123456") + QChar(0xFF17) << true << wrongKind;
    QTest::newRow("13 digits") << "6901234567892" << true << wrongLength;
    QTest::newRow("21 digits") << "690123456789012345678" << true << wrongLength;
    QTest::newRow("19 digits, disarmed") << "6901234567890123456" << false << wrongLength;
}

void TestScanCodeViewController::cameraCodeChecks() {
    QFETCH(QString, scanned);
    QFETCH(bool, armed);
    QFETCH(QString, message);
    ScanCodeViewController *screen = pushScreen();
    screen->scanTimer()->stop();
    if (!armed) {
        screen->captureOutput(code); // disarms
        settleDatabase();            // the record is stored on the database thread
        QCOMPARE(storedCount(0) + storedCount(1), 1);
    }
    screen->captureOutput(scanned);
    settleDatabase(); // the record is stored on the database thread
    QCOMPARE(screen->alertLabel()->text(), message);
    QVERIFY(screen->alertLabel()->isVisible());
    QCOMPARE(screen->isScan(), armed);
    QCOMPARE(storedCount(0) + storedCount(1), armed ? 0 : 1);
}

void TestScanCodeViewController::offlineScanningWithoutNetworkStoresAndFailsQuietly() {
    AppState::instance().networkReachable = false;
    UserDefaults::standard().setValue("offline", true);
    m_app->backend().setReply("/mt/s", FakeBackend::Reply::raw(503, "unreachable"));
    ScanCodeViewController *screen = pushScreen();

    screen->captureOutput(code);

    settleDatabase(); // the record is stored on the database thread
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功");
    QCOMPARE(storedCount(0), 1);
    QTRY_COMPARE(m_app->backend().requests("/mt/s").size(), 1); // sent even so
    AppHarness::settle(50);
    QCOMPARE(storedCount(0), 1);
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功");
    QVERIFY(!m_app->harness().visibleAlert());
    QVERIFY(!m_app->harness().hud().showing);
}

void TestScanCodeViewController::withoutNetworkAndOfflineOffNothingIsStored() {
    AppState::instance().networkReachable = false;
    ScanCodeViewController *screen = pushScreen();
    screen->captureOutput(code);
    settleDatabase(); // the record is stored on the database thread
    QCOMPARE(screen->alertLabel()->text(), QString("网络连接断开并且离线扫码功能关闭!"));
    QVERIFY(screen->isScan()); // stays armed
    QCOMPARE(storedCount(0), 0);
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requests("/mt/s").size(), 0);
}

void TestScanCodeViewController::typeCode(ScanCodeViewController *screen, const QString &typed) {
    screen->InputCodeAction();
    QTest::keyClicks(screen->inputCodeAlertView()->textField(), typed);
    QVERIFY(screen->inputCodeAlertView()->pressButton("确定"));
}

void TestScanCodeViewController::databaseFailureShowsScanFailed_data() {
    QTest::addColumn<bool>("typed");
    QTest::newRow("a camera code") << false;
    QTest::newRow("a typed code") << true;
}

// A code that could not be stored says so after the code, typed or scanned, and nothing is sent.
void TestScanCodeViewController::databaseFailureShowsScanFailed() {
    QFETCH(bool, typed);
    ScanCodeViewController *screen = pushScreen();
    DatabaseUtil database;
    QVERIFY(database.execSql("DROP TABLE CodeRecord"));
    ShownTexts shown(screen->alertLabel());
    if (typed)
        typeCode(screen, code);
    else
        screen->captureOutput(code);
    settleDatabase(); // the record is stored on the database thread
    QCOMPARE(shown.texts, QStringList{code + "扫描失败"});
    QCOMPARE(screen->feedback()->soundCount(), 0);
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requests("/mt/s").size(), 0);
    // A typed code's message goes, as the message without a network does.
    if (typed)
        QTRY_VERIFY(!screen->alertLabel()->isVisible());
}

// The file system holding the database is full: a scan, typed or by the camera, says it failed and never that
// it was stored, and nothing is sent; once there is room again the next scan is stored and sent.
void TestScanCodeViewController::fullFileSystemSaysScanFailedNeverSuccess() {
    m_app.reset();
    m_app = std::make_unique<LaunchedApp>(0.05);
    SmallFileSystem disk(AppPaths::documents());
    VENORA_REQUIRE_SERVICE(disk.isMounted(), "a small file system (mounting a tmpfs: " + disk.error() + ")");
    launchApp();
    ScanCodeViewController *screen = pushScreen();
    screen->scanTimer()->stop();
    QVERIFY(disk.fill());

    ShownTexts shown(screen->alertLabel());
    screen->captureOutput(code);
    settleDatabase();
    QCOMPARE(shown.texts, QStringList{code + "扫描失败"});
    QVERIFY(screen->alertLabel()->isVisible());
    screen->AlertLabelDissmiss(); // the code has left the picture
    const QString typed = QStringLiteral("69012345678900000001");
    typeCode(screen, typed);
    settleDatabase();
    QCOMPARE(shown.texts, (QStringList{code + "扫描失败", typed + "扫描失败"}));
    QCOMPARE(screen->feedback()->soundCount(), 0);
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requests("/mt/s").size(), 0);

    disk.empty();
    screen->isScanCode(); // the re-arming tick
    screen->captureOutput(code);
    settleDatabase();
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功");
    QTRY_COMPARE(m_app->backend().requests("/mt/s").size(), 1);
    QCOMPARE(storedCount(0), 1);
    QCOMPARE(DatabaseUtil().SearchCodeRecord(0, userId, "T1").first().barCode, code);
    delete m_screen;
    m_app.reset(); // before the file system goes
}

// Another program holds the file: the screen goes on while the scan waits for it, then says it could not be
// stored; once the file is let go the code is stored and sent.
void TestScanCodeViewController::heldFileSaysScanFailedWithoutHoldingTheScreen() {
    ScanCodeViewController *screen = pushScreen();
    screen->scanTimer()->stop();
    ShownTexts shown(screen->alertLabel());
    auto held = std::make_unique<HeldDatabaseFile>(DatabaseUtil().getDBfile());
    QVERIFY(held->isHeld());
    std::optional<DatabaseLines> log(std::in_place);
    {
        // Until the scan is handed over: a screen that waited for its result would read the file itself.
        HeldDatabaseThread handedOver;
        screen->captureOutput(code);
        QVERIFY2(shown.texts.isEmpty(), "the screen waited for the file");
        screen->captureOutput("6901234567892"); // the screen still answers meanwhile
        QCOMPARE(shown.texts, QStringList{"该条码不符合20位标准"});
    }
    // The store waits out the busy timeout first.
    QTRY_COMPARE_WITH_TIMEOUT(screen->alertLabel()->text(), code + "扫描失败", 30000);
    // The database thread met the lock, not the screen's.
    QCOMPARE(DatabaseLines::onUiThread(), QStringList());
    QVERIFY(!DatabaseLines::elsewhere().filter("locked").isEmpty());
    log.reset();
    QCOMPARE(screen->feedback()->soundCount(), 0);
    held.reset();
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requests("/mt/s").size(), 0);
    QCOMPARE(storedCount(0), 0);

    screen->isScanCode();
    screen->captureOutput(code);
    settleDatabase();
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功");
    QTRY_COMPARE(m_app->backend().requests("/mt/s").size(), 1);
}

void TestScanCodeViewController::everyHeldCopyOfTheCodeIsADuplicate_data() {
    QTest::addColumn<int>("copies");
    QTest::newRow("one copy") << 1;
    QTest::newRow("two copies (another terminal, sent)") << 2;
}

// However many records of the user already hold the code, the scan is a duplicate: nothing is stored or sent.
void TestScanCodeViewController::everyHeldCopyOfTheCodeIsADuplicate() {
    QFETCH(int, copies);
    for (int copy = 0; copy < copies; ++copy)
        QVERIFY(
            DatabaseUtil().execSql(QString("insert into CodeRecord(userId,barCode,terminalCode,state,time) "
                                           "values ('%1','%2','T%3',%3,'2026-01-0%4')")
                                       .arg(userId, code)
                                       .arg(copy)
                                       .arg(copy + 1)));
    ScanCodeViewController *screen = pushScreen();
    screen->captureOutput(code);
    settleDatabase();
    QCOMPARE(screen->alertLabel()->text(), code + "重复扫描");
    QCOMPARE(screen->feedback()->soundCount(), 0);
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requests("/mt/s").size(), 0);
    QCOMPARE(storedCount(0), 0);
}

// A code typed while a camera code waits to be stored: each is sent with its own record once stored, in the
// order they were taken.
void TestScanCodeViewController::codeTypedWhileAScanIsStoredSendsEachItsOwn() {
    m_app->backend().setHandler("/mt/s", [](const RecordedRequest &request) {
        return FakeBackend::Reply::json(
            replyNaming(request.fields.value("codes").toArray().first()["barCode"].toString()));
    });
    ScanCodeViewController *screen = pushScreen();
    const QString typed = QStringLiteral("69012345678900000002");
    {
        HeldDatabaseThread held;
        screen->captureOutput(code);
        typeCode(screen, typed);
    }
    QTRY_COMPARE(m_app->backend().requests("/mt/s").size(), 2);
    QStringList sent;
    for (const RecordedRequest &request : m_app->backend().requests("/mt/s")) {
        const QJsonArray codes = request.fields.value("codes").toArray();
        QCOMPARE(codes.size(), 1);
        sent << codes.first()["barCode"].toString();
    }
    QCOMPARE(sent, (QStringList{code, typed}));
    QTRY_COMPARE(storedCount(1), 2);
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功"); // the typed code writes no message
}

// The back end's "success" names the code that becomes sent, even when it is not the one just sent.
void TestScanCodeViewController::replyNamingAnotherCodeMarksThatCode() {
    const QString other = QStringLiteral("69012345678900000003");
    CodeRecord earlier;
    earlier.userId = userId;
    earlier.barCode = other;
    earlier.terminalCode = "T1";
    earlier.time = "2026-01-02";
    QCOMPARE(DatabaseUtil().InsertCodeRecord(earlier), 0);
    m_app->backend().setReply("/mt/s", FakeBackend::Reply::json(replyNaming(other)));
    ScanCodeViewController *screen = pushScreen();
    screen->captureOutput(code);
    QTRY_COMPARE(storedCount(1), 1);
    QCOMPARE(DatabaseUtil().SearchCodeRecord(1, userId, "T1").first().barCode, other);
    QCOMPARE(DatabaseUtil().SearchCodeRecord(0, userId, "T1").first().barCode, code);
    QCOMPARE(m_app->backend()
                 .requests("/mt/s")
                 .first()
                 .fields.value("codes")
                 .toArray()
                 .first()["barCode"]
                 .toString(),
             code);
}

void TestScanCodeViewController::replyMarksTheCodeSentAfterTheScreenIsGone() {
    // The screen leaves and goes as the request arrives, before its reply is written.
    m_app->backend().setHandler("/mt/s", [this](const RecordedRequest &) {
        m_app->harness().navigationController()->popViewController(false);
        delete m_screen;
        return FakeBackend::Reply::json(replyNaming(code));
    });
    ScanCodeViewController *screen = pushScreen();
    screen->captureOutput(code);
    QTRY_VERIFY(m_screen.isNull());
    QTRY_COMPARE(storedCount(1), 1);
    QCOMPARE(storedCount(0), 0);
}

void TestScanCodeViewController::feedbackFollowsTheSettings_data() {
    QTest::addColumn<bool>("voice");
    QTest::addColumn<bool>("shock");
    QTest::newRow("neither") << false << false;
    QTest::newRow("sound") << true << false;
    QTest::newRow("vibration") << false << true;
    QTest::newRow("both") << true << true;
}

void TestScanCodeViewController::feedbackFollowsTheSettings() {
    QFETCH(bool, voice);
    QFETCH(bool, shock);
    UserDefaults::standard().setValue("isVoice", voice);
    UserDefaults::standard().setValue("isShock", shock);
    ScanCodeViewController *screen = pushScreen();
    screen->captureOutput(code);
    settleDatabase(); // the record is stored on the database thread
    QCOMPARE(screen->feedback()->soundCount(), voice ? 1 : 0);
    QCOMPARE(screen->feedback()->shakeCount(), shock ? 1 : 0);
    QCOMPARE(Vibrator::vibrationCount(), shock ? 1 : 0);
}

void TestScanCodeViewController::manualEntryOfNineteenDigitsShowsHudThenDialogAgain() {
    ScanCodeViewController *screen = pushScreen();
    QTest::mouseClick(screen->inputButton(), Qt::LeftButton);
    AlertView *dialog = m_app->harness().visibleAlert();
    QCOMPARE(dialog, screen->inputCodeAlertView());
    QCOMPARE(dialog->title(), QString("输入条形码20位数字"));
    QCOMPARE(dialog->buttonTitles(), (QStringList{"取消", "确定"}));

    const QString nineteen = code.left(19);
    QTest::keyClicks(dialog->textField(), nineteen);
    // Pressed without running the event loop: the HUD's second (shrunk) has not passed when it is looked at.
    QVERIFY(dialog->pressButton("确定"));
    const AppHarness::Hud hud = m_app->harness().hud();
    QVERIFY(hud.showing);
    QCOMPARE(hud.status, QString("请输入20位条形码!"));
    QCOMPARE(hud.mark, ProgressHUD::Mark::Error);
    QVERIFY(!dialog->isVisible());

    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->textField()->text(), nineteen);
    QCOMPARE(storedCount(0), 0);

    // "取消" just closes it; the next "手动输入" starts empty.
    QVERIFY(m_app->harness().pressAlertButton("取消"));
    AppHarness::settle(100);
    QVERIFY(!dialog->isVisible());
    screen->InputCodeAction();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->textField()->text(), QString());

    // An empty entry also comes back, with the HUD.
    QVERIFY(dialog->pressButton("确定"));
    QVERIFY(m_app->harness().hud().showing);
    QCOMPARE(m_app->harness().hud().status, QString("请输入20位条形码!"));
    QTRY_VERIFY(dialog->isVisible());
}

void TestScanCodeViewController::manualFieldTakesDigitsOnlyUpToTwenty() {
    ScanCodeViewController *screen = pushScreen();
    screen->InputCodeAction();
    QLineEdit *field = screen->inputCodeAlertView()->textField();
    QVERIFY(qobject_cast<FilteredLineEdit *>(field));
    QTest::keyClicks(field, "12ab 3");
    QCOMPARE(field->text(), QString("123"));
    QTest::keyClicks(field, code);
    QCOMPARE(field->text(), QString("123") + code.left(17));
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text().size(), 19);

    // A pasted over-long code can be shortened from its end.
    field->setText(code + "123");
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), code + "1");

    // Esc cancels: the dialog closes and nothing is stored.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!screen->inputCodeAlertView()->isVisible());
    AppHarness::settle(50);
    QCOMPARE(storedCount(0) + storedCount(1), 0);
}

void TestScanCodeViewController::manualEntryStoresAndSendsWithoutArming() {
    m_app->backend().setReply("/mt/s", FakeBackend::Reply::json(replyNaming(code)));
    ScanCodeViewController *screen = pushScreen();
    screen->scanTimer()->stop();
    screen->captureOutput("11111111111111111111"); // disarms
    settleDatabase();                              // the record is stored on the database thread
    QVERIFY(!screen->isScan());
    const QString shown = screen->alertLabel()->text();

    screen->InputCodeAction();
    QTest::keyClicks(screen->inputCodeAlertView()->textField(), code);
    // Enter in the field presses "确定".
    QTest::keyClick(screen->inputCodeAlertView()->textField(), Qt::Key_Return);
    QVERIFY(!m_app->harness().hud().showing);
    // The first code's reply names the typed one too, and may land after the typed code is stored: wait for
    // the typed code's own send before looking at what was marked.
    QTRY_COMPARE(m_app->backend().requests("/mt/s").size(), 2);
    QTRY_COMPARE(storedCount(1), 1);
    QCOMPARE(m_app->backend()
                 .requests("/mt/s")
                 .last()
                 .fields.value("codes")
                 .toArray()
                 .first()["barCode"]
                 .toString(),
             code);
    QVERIFY(!screen->isScan());
    QCOMPARE(screen->alertLabel()->text(), shown); // a typed code writes no message
    QCOMPARE(screen->feedback()->soundCount(), 2);
    AppHarness::settle(100);
    QVERIFY(!screen->inputCodeAlertView()->isVisible());
}

// The request carries the session values as stored (a number stays a number, a missing master code goes
// as an empty text); the record holds the user id as text, and is found under it.
void TestScanCodeViewController::sessionValuesReachTheRecordAndRequestAsText_data() {
    QTest::addColumn<QVariant>("storedUserId");
    QTest::addColumn<QVariant>("storedMasterCode");
    QTest::addColumn<QString>("userIdText");
    QTest::addColumn<QJsonValue>("sentMasterCode");
    QTest::newRow("master code held") << QVariant(userId) << QVariant("MC1") << userId << QJsonValue("MC1");
    QTest::newRow("no master code") << QVariant(userId) << QVariant() << userId << QJsonValue("");
    QTest::newRow("user id stored as a number")
        << QVariant(1234567) << QVariant() << "1234567" << QJsonValue("");
    QTest::newRow("phone-sized numbers") << QVariant(qint64(13800138000)) << QVariant(qint64(13800138000))
                                         << "13800138000" << QJsonValue(qint64(13800138000));
}

void TestScanCodeViewController::sessionValuesReachTheRecordAndRequestAsText() {
    QFETCH(QVariant, storedUserId);
    QFETCH(QVariant, storedMasterCode);
    QFETCH(QString, userIdText);
    QFETCH(QJsonValue, sentMasterCode);
    UserDefaults::standard().setValue("userId", storedUserId);
    UserDefaults::standard().setValue("master_code", storedMasterCode); // none removes the key
    m_app->backend().setReply("/mt/s", FakeBackend::Reply::json(replyNaming(code)));
    ScanCodeViewController *screen = pushScreen();
    screen->InputCodeAction();
    QTest::keyClicks(screen->inputCodeAlertView()->textField(), code);
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    QTRY_COMPARE(m_app->backend().requests("/mt/s").size(), 1);
    const QJsonObject fields = m_app->backend().requests("/mt/s").first().fields;
    QVERIFY(fields.contains("master_code"));
    QCOMPARE(fields.value("master_code"), sentMasterCode);
    QCOMPARE(fields.value("userId"), QJsonValue::fromVariant(storedUserId));
    QCOMPARE(screen->codeRecord().userId, userIdText);
    QTRY_COMPARE(DatabaseUtil().SearchCodeRecord(1, userIdText, "T1").size(), 1);
}

void TestScanCodeViewController::manualDuplicateSendsNothing() {
    ScanCodeViewController *screen = pushScreen();
    CodeRecord record;
    record.userId = userId;
    record.barCode = code;
    record.terminalCode = "T0"; // another terminal: still the same user's code
    record.state = 1;
    record.time = "2026-01-01";
    QCOMPARE(DatabaseUtil().InsertCodeRecord(record), 0);

    screen->InputCodeAction();
    QTest::keyClicks(screen->inputCodeAlertView()->textField(), code);
    QVERIFY(m_app->harness().pressAlertButton("确定"));
    AppHarness::settle(100);
    QCOMPARE(m_app->backend().requests("/mt/s").size(), 0);
    QVERIFY(!screen->alertLabel()->isVisible());
    QCOMPARE(screen->feedback()->soundCount(), 0);
    QVERIFY(!m_app->harness().hud().showing);
    QVERIFY(!screen->inputCodeAlertView()->isVisible());
}

void TestScanCodeViewController::manualEntryWithoutNetworkShowsAndHidesTheMessage() {
    AppState::instance().networkReachable = false;
    ScanCodeViewController *screen = pushScreen();
    // Typed and confirmed without running the event loop: the shrunk hiding delay has not passed when the
    // message is looked at.
    typeCode(screen, code);
    QCOMPARE(screen->alertLabel()->text(), QString("网络连接断开并且离线扫码功能关闭!"));
    QVERIFY(screen->alertLabel()->isVisible());
    QVERIFY(screen->isAlertHidingPending());
    QTRY_VERIFY(!screen->alertLabel()->isVisible());
    QCOMPARE(storedCount(0), 0);

    // A pending hiding is cancelled by a later 20-digit camera code.
    typeCode(screen, code);
    QVERIFY(screen->isAlertHidingPending());
    AppState::instance().networkReachable = true;
    screen->captureOutput(code);
    settleDatabase(); // the record is stored on the database thread
    QVERIFY(!screen->isAlertHidingPending());
    QCOMPARE(screen->alertLabel()->text(), code + "扫描成功");
}

// The scan disarms and the next screen opens before the event loop runs again, so that no re-arming tick
// can come between them; from then on only the screen's pause keeps it disarmed.
void TestScanCodeViewController::timersPauseWhileHiddenAndRearmOnReturn() {
    ScanCodeViewController *screen = pushScreen();
    QVERIFY(screen->scanTimer()->isActive());
    QVERIFY(screen->lineTimer()->isActive());
    screen->captureOutput(code);
    QVERIFY(!screen->isScan());

    screen->CodeRecordAction();
    QVERIFY(!screen->scanTimer()->isActive());
    QVERIFY(!screen->lineTimer()->isActive());
    QTRY_VERIFY(qobject_cast<StandInScreen *>(m_app->harness().topViewController()));
    AppHarness::settle(); // the record is stored on the database thread
    QVERIFY(!screen->scanTimer()->isActive());
    QVERIFY(!screen->lineTimer()->isActive());
    QVERIFY(!screen->isScan()); // kept while hidden

    m_app->harness().navigationController()->popViewController(false);
    AppHarness::settle();
    QCOMPARE(m_app->harness().topViewController(), screen);
    QVERIFY(screen->scanTimer()->isActive());
    QVERIFY(screen->lineTimer()->isActive());
    QVERIFY(screen->isScan()); // the timer fires at once on return
}

void TestScanCodeViewController::scanLineSweepsDownAndUp() {
    ScanCodeViewController *screen = pushScreen();
    screen->lineTimer()->stop();
    while (screen->num() != 0 || screen->upOrdown())
        screen->animation1();
    const QRect frame = screen->bgImageView()->geometry();
    for (int i = 0; i < 100; ++i)
        screen->animation1();
    QCOMPARE(screen->num(), 100);
    QVERIFY(screen->upOrdown());
    QCOMPARE(screen->lineImageView()->geometry(),
             QRect(frame.x() + 10, frame.y() + 10 + 200, frame.width() - 20, 2));
    screen->animation1();
    QCOMPARE(screen->num(), 99);
    QCOMPARE(screen->lineImageView()->y(), frame.y() + 10 + 198);
    for (int i = 0; i < 99; ++i)
        screen->animation1();
    QCOMPARE(screen->num(), 0);
    QVERIFY(!screen->upOrdown());
}

void TestScanCodeViewController::buttonsPerformTheirSegues_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("scene");
    QTest::newRow("points rules") << "lightButton"
                                  << "IntegralRuleViewController";
    QTest::newRow("scan records") << "recordButton"
                                  << "CodeRecordViewController";
    QTest::newRow("settings") << "settings"
                              << "SettingTableViewController";
}

void TestScanCodeViewController::buttonsPerformTheirSegues() {
    QFETCH(QString, control);
    QFETCH(QString, scene);
    ScanCodeViewController *screen = pushScreen();
    if (control == "settings")
        screen->navigationItem()->rightBarButtonItem()->trigger();
    else
        QTest::mouseClick(screen->findChild<QPushButton *>(control), Qt::LeftButton);
    QTRY_VERIFY(m_app->harness().topViewController() != screen);
    QCOMPARE(m_app->harness().topViewController()->sceneIdentifier(), scene);
}

void TestScanCodeViewController::typeKeys(const QString &text, int gapMs) {
    static QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    Clock::setNowFunction([] { return now; });
    auto receiver = [this]() -> QWidget * {
        return QApplication::focusWidget() ? QApplication::focusWidget() : m_app->harness().window();
    };
    for (const QChar c : text) {
        now = now.addMSecs(gapMs);
        QTest::keyClick(receiver(), c.toLatin1());
    }
    now = now.addMSecs(gapMs);
    QTest::keyClick(receiver(), Qt::Key_Return);
    AppHarness::settle();
}

void TestScanCodeViewController::keyboardWedgeScannerTakesTheCameraRoad_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>(
        "situation"); // "", "dialog" (manual entry open), "covered" (another screen on top)
    QTest::addColumn<QString>("message"); // the scan screen's message afterwards, empty for none
    QTest::addColumn<int>("stored");
    QTest::newRow("a scanner's 20 digits") << code << 8 << "" << code + "扫描成功" << 1;
    QTest::newRow("a person typing them") << code << 150 << ""
                                          << "" << 0;
    QTest::newRow("a scanner's 13 digits") << "6901234567892" << 8 << ""
                                           << "该条码不符合20位标准" << 0;
    QTest::newRow("a scanner's code with a letter") << "6901234567890123456A" << 8 << ""
                                                    << "请扫码全数字类型条码" << 0;
    // A field being edited takes the keys as typing: Enter then confirms the manual entry.
    QTest::newRow("into the manual-entry field") << code << 8 << "dialog"
                                                 << "" << 1;
    QTest::newRow("while another screen is on top") << code << 8 << "covered"
                                                    << "" << 0;
}

void TestScanCodeViewController::keyboardWedgeScannerTakesTheCameraRoad() {
    QFETCH(QString, typed);
    QFETCH(int, gapMs);
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(int, stored);
    ScanCodeViewController *screen = pushScreen();
    QApplication::setActiveWindow(m_app->harness().window());
    if (situation == "dialog")
        QTest::mouseClick(screen->inputButton(), Qt::LeftButton);
    if (situation == "covered")
        QTest::mouseClick(screen->recordButton(), Qt::LeftButton);
    AppHarness::settle();

    // The message may come and go (the shrunk hiding delay) before the test looks: each one shown is seen.
    ShownTexts shown(screen->alertLabel());
    typeKeys(typed, gapMs);
    QCOMPARE(shown.texts, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(storedCount(0) + storedCount(1), stored);
    if (stored)
        QTRY_COMPARE(m_app->backend().requests("/mt/s").size(), 1);
    if (situation == "dialog")
        QCOMPARE(screen->inputCodeAlertView()->textField()->text(), typed);
    if (!message.isEmpty()) // the scan leaves the picture at once: its message goes as the camera's does
        QTRY_VERIFY(!screen->alertLabel()->isVisible());
}

void TestScanCodeViewController::logIn(LoginViewController *login, const QString &phone) {
    QTest::mouseClick(login->usernameText(), Qt::LeftButton);
    login->usernameText()->selectAll();
    QTest::keyClick(login->usernameText(), Qt::Key_Backspace);
    QTest::keyClicks(login->usernameText(), phone);
    QTest::mouseClick(login->passwordText(), Qt::LeftButton);
    QTest::keyClicks(login->passwordText(), "123456");
    QTest::mouseClick(login->findChild<QPushButton *>("loginButton"), Qt::LeftButton);
    QTRY_COMPARE(m_app->harness().topName(), QString("home"));
}

ScanCodeViewController *TestScanCodeViewController::openScanScreen() {
    m_screen = new ScanCodeViewController();
    m_app->harness().navigationController()->pushViewController(m_screen, false);
    AppHarness::settle();
    if (QMediaDevices::videoInputs().isEmpty()) {
        m_app->harness().waitForAlert();
        m_app->harness().pressAlertButton("确定");
    }
    return m_screen;
}

void TestScanCodeViewController::balanceBelongsToTheLoggedInAccount_data() {
    QTest::addColumn<bool>("logOutBetween");
    QTest::newRow("logged out, then the next account") << true;
    QTest::newRow("back at the login without a logout") << false;
}

// On a shared counter computer one account after another: the chain store opens its points centre (which
// caches its balance), then a shop assistant logs in and opens the scan screen.
void TestScanCodeViewController::balanceBelongsToTheLoggedInAccount() {
    QFETCH(bool, logOutBetween);
    UserDefaults::standard().removeObject("banlance");
    AppHarness::registerStandInScene("homepagesid", "home");
    m_app->backend().setHandler("/mt/mobileLogin", [](const RecordedRequest &request) {
        const bool store = request.fields.value("userName").toString() == "13800000013";
        return FakeBackend::Reply::json(QJsonObject{{"result", "success"},
                                                    {"msg", ""},
                                                    {"userId", store ? 20013 : 10001},
                                                    {"user_name", request.fields.value("userName")},
                                                    {"userType", store ? "2" : "1"},
                                                    {"type", store ? "3" : ""},
                                                    {"terminalCode", store ? "ZD13" : "ZD01"}});
    });
    m_app->backend().setReply(
        "/mt/shop/getIntegralIOS",
        FakeBackend::Reply::json(
            QJsonObject{{"result", "success"}, {"baseIntegral", "1132.50"}, {"baseDpIntegral", "80.25"}}));
    auto *login = new LoginViewController;
    m_app->harness().setRoot(login);

    logIn(login, "13800000013");
    auto *centre = new IntegralViewController;
    centre->setIsPer("0");
    m_app->harness().navigationController()->pushViewController(centre, false);
    QTRY_COMPARE(UserDefaults::standard().stringForKey("banlance"), QString("1132.50"));
    if (logOutBetween) {
        SessionLogout::logOut(m_app->harness().navigationController(), false);
        QVERIFY(!UserDefaults::standard().contains("banlance"));
    } else {
        m_app->harness().navigationController()->popToRootViewController(false);
    }
    QTRY_COMPARE(m_app->harness().topViewController(), login);

    m_app->backend().setReply(
        "/mt/person/getIntegralIOS",
        FakeBackend::Reply::json(QJsonObject{{"result", "success"}, {"availableIntegral", "861.50"}}));
    logIn(login, "13800000001");
    // The assistant's own balance, read for it.
    QTRY_COMPARE(openScanScreen()->integralLabel()->text(), QString("可用积分:861.50"));
    QCOMPARE(m_app->backend().requests("/mt/person/getIntegralIOS").last().fields.value("userId").toString(),
             QString("10001"));
    QCOMPARE(UserDefaults::standard().stringForKey("banlance"), QString("861.50"));
    for (const QString key : {"baseIntegral", "baseDpIntegral"})
        QVERIFY2(!UserDefaults::standard().contains(key), qPrintable(key));
}

void TestScanCodeViewController::freshAccountsBalanceIsRead_data() {
    QTest::addColumn<QString>("userType");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("balance");
    QTest::newRow("shop assistant") << "1"
                                    << "/mt/person/getIntegralIOS"
                                    << "861.50";
    QTest::newRow("chain store") << "2"
                                 << "/mt/shop/getIntegralIOS"
                                 << "1132.50";
}

// An account without a stored balance (just logged in, straight to the scan screen) has it read as its points
// centre reads it, and shown; the next opening shows it without asking again.
void TestScanCodeViewController::freshAccountsBalanceIsRead() {
    QFETCH(QString, userType);
    QFETCH(QString, path);
    QFETCH(QString, balance);
    UserDefaults::standard().removeObject("banlance");
    UserDefaults::standard().setValue("userType", userType);
    m_app->backend().setReply(
        "/mt/person/getIntegralIOS",
        FakeBackend::Reply::json(
            QJsonObject{{"result", "success"}, {"availableIntegral", "861.50"}, {"allIntegral", "900"}}));
    m_app->backend().setReply(
        "/mt/shop/getIntegralIOS",
        FakeBackend::Reply::json(
            QJsonObject{{"result", "success"}, {"baseIntegral", "1132.50"}, {"baseDpIntegral", "80.25"}}));
    ScanCodeViewController *screen = pushScreen();
    QTRY_COMPARE(screen->integralLabel()->text(), "可用积分:" + balance);
    QCOMPARE(UserDefaults::standard().stringForKey("banlance"), balance);
    const QList<RecordedRequest> asked = m_app->backend().requests(path);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().signValid());
    QCOMPARE(asked.first().fields, (QJsonObject{{"userId", userId}}));
    QCOMPARE(m_app->backend().requestCount(), 1);

    delete m_screen;
    QCOMPARE(pushScreen()->integralLabel()->text(), "可用积分:" + balance);
    AppHarness::settle(50);
    QCOMPARE(m_app->backend().requestCount(), 1);
}

QTEST_MAIN(TestScanCodeViewController)
#include "tst_scancodeviewcontroller.moc"
