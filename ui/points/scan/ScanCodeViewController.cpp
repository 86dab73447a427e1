/*
 * Runs the barcode scan screen. Codes from the camera, from a keyboard wedge or typed into a
 * dialog are checked to be 20 digits, stored as a CodeRecord on the database thread and, once
 * stored, uploaded through the app's ScanUploadService. m_isScan arms camera and wedge scanning: a
 * stored scan disarms it, and m_scanTimer re-arms it on each tick. viewDidLoad builds the views,
 * the camera and the dialog in a fixed order, and viewWillAppear and viewWillDisappear start and
 * stop the timers, the wedge and the camera. m_codeRecord is shared state: InsertSqlite fills it,
 * storeCode restores the scan's copy, and UploadData reads it.
 */
#include "ScanCodeViewController.h"

#include "ScanArtwork.h"

#include "app/AppDelegate.h"
#include "app/ScanUploadService.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "net/BaseEngine.h"
#include "platform/camera/CameraPreview.h"
#include "platform/camera/CameraSource.h"
#include "platform/device/ScanFeedback.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/input/KeyboardWedge.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"
#include "store/DatabaseWorker.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {
const QString messageNotAllDigits = QStringLiteral("请扫码全数字类型条码");
const QString messageWrongLength = QStringLiteral("该条码不符合20位标准");
const QString messageOffline = QStringLiteral("网络连接断开并且离线扫码功能关闭!");
const QString suffixDuplicate = QStringLiteral("重复扫描");
const QString suffixFailed = QStringLiteral("扫描失败");
const QString suffixStored = QStringLiteral("扫描成功");
const QString messageCameraAccess =
    QStringLiteral("请在iPhone的“设置-隐私-相机”选项中，允许积点通访问您的相机");
const QString manualEntryHud = QStringLiteral("请输入20位条形码!");
// initdata and loadBalance both use this key, so a balance loaded once is shown on later openings.
const QString balanceKey = QStringLiteral("banlance");
const QString balancePrefix = QStringLiteral("可用积分:");

// The scan frame is 280 wide and 230 high, with its top 110 below the screen's top. Its left edge
// is the inset from regionInset.
constexpr int CodeLength = 20;
constexpr int RegionTop = 110;
constexpr int RegionHeight = 230;
constexpr int RegionWidth = 280;

QString sessionText(const QString &key) {
    return UserDefaults::standard().stringForKey(key);
}

// A session value as stored (a number stays a number); an empty text when the key is missing.
QJsonValue sessionValue(const QString &key) {
    const QVariant value = UserDefaults::standard().value(key);
    // A missing key becomes an empty string, not null, so the upload always carries the field.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    return QJsonValue::fromVariant(value);
}

// White, centred plain text meant to sit over the camera picture.
QLabel *makeOverlayLabel(QWidget *parent, int pixelSize, bool bold = false) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}
} // namespace

ScanCodeViewController::ScanCodeViewController(CameraSource *camera, QWidget *parent)
    : ViewController(parent)
    , m_camera(camera ? camera : new CameraSource(this)) {
    m_camera->setParent(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(91, 91, 91));
    setPalette(palette);

    // The views a designer lays out; the rest is built when the screen loads.
    m_cameraView = new CameraPreview(this);
    m_cameraView->setObjectName(QStringLiteral("cameraView"));
    m_bgImageView = new QLabel(this);
    m_bgImageView->setObjectName(QStringLiteral("bgImageView"));
    m_bgImageView->setAttribute(Qt::WA_TranslucentBackground);
    m_integralLabel = makeOverlayLabel(this, 15);
    m_integralLabel->setObjectName(QStringLiteral("integralLabel"));
    m_alertLabel = makeOverlayLabel(this, 15, true);
    m_alertLabel->setObjectName(QStringLiteral("alertLabel"));
    // Readable over any camera picture.
    m_alertLabel->setAttribute(Qt::WA_TranslucentBackground, false);
    m_alertLabel->setStyleSheet(QStringLiteral("QLabel { background: rgba(0,0,0,110); color: white; }"));
    m_alertLabel->hide();
    m_flashliaghtbtn = new QPushButton(this);
    m_flashliaghtbtn->setObjectName(QStringLiteral("flashliaghtbtn"));
    m_flashliaghtbtn->setFlat(true);
    m_flashliaghtbtn->setFocusPolicy(Qt::NoFocus);
    m_flashliaghtbtn->setIconSize(QSize(44, 44));
    m_flashliaghtbtn->setIcon(ScanArtwork::torch(false));
    m_flashliaghtbtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_flashliaghtbtn, &QPushButton::clicked, this, &ScanCodeViewController::FlashlightAction);
    m_bottomView = new QWidget(this);
    m_bottomView->setObjectName(QStringLiteral("bottomView"));
    m_bottomView->setAutoFillBackground(true);
    QPalette barPalette = m_bottomView->palette();
    barPalette.setColor(QPalette::Window, QColor(255, 255, 255, 160));
    m_bottomView->setPalette(barPalette);

    // A single-shot timer that hides the alert label. captureOutput stops it when a valid code
    // arrives, so that code's message stays while the code is in view.
    m_alertHideTimer = new QTimer(this);
    m_alertHideTimer->setSingleShot(true);
    connect(m_alertHideTimer, &QTimer::timeout, this, &ScanCodeViewController::AlertLabelDissmiss);
    m_feedback = new ScanFeedback(this);
    m_wedge = new KeyboardWedge(this);
    // Wedge codes take the same path as camera codes, including the check of the m_isScan arming.
    connect(m_wedge, &KeyboardWedge::codeScanned, this, [this](const QString &code) {
        captureOutput(code);
        // The code leaves the "picture" at once, as a pack taken away from the camera does.
        captureOutput(QString());
    });
}

ScanCodeViewController::~ScanCodeViewController() {
    if (m_inputCodeAlertView)
        m_inputCodeAlertView->dismiss();
}

void ScanCodeViewController::viewDidLoad() {
    setTitle(QStringLiteral("扫描条码"));
    auto *settings = new BarButtonItem(QStringLiteral("设置"));
    connect(settings, &BarButtonItem::triggered, this, &ScanCodeViewController::SettingAction);
    navigationItem()->setRightBarButtonItem(settings);

    // Order matters. initView builds the bottom buttons and the line view that layoutViews places,
    // and setupCamera gives the preview its source before checkDeviceAuthorizationStatus may hide
    // it.
    initdata();
    initView();
    setupCamera();
    checkDeviceAuthorizationStatus();
    layoutViews();
}

void ScanCodeViewController::initdata() {
    m_isScan = true;
    // true means the torch is off. FlashlightAction turns the torch on when this becomes false.
    m_flashlight = true;
    m_codeRecord = CodeRecord();
    m_integralLabel->setText(balancePrefix + sessionText(balanceKey));
    // Only an empty stored balance triggers a network read.
    if (sessionText(balanceKey).isEmpty())
        loadBalance();
}

// An account that has no balance stored yet (one just logged in, before its points centre or mall opened)
// has it read as the points centre reads it: a shop assistant's available points, a terminal's
// non-single-product points. It is stored for the next opening.
void ScanCodeViewController::loadBalance() {
    BaseEngine *engine = AppDelegate::sharedEngine();
    // Without an engine the label keeps the empty balance.
    if (!engine)
        return;
    const bool person = sessionText(QStringLiteral("userType")) == QLatin1String("1");
    const QString path =
        person ? QStringLiteral("/mt/person/getIntegralIOS") : QStringLiteral("/mt/shop/getIntegralIOS");
    const QString key = person ? QStringLiteral("availableIntegral") : QStringLiteral("baseIntegral");
    engine->postEncrypted(
        path, QJsonObject{{QStringLiteral("userId"), sessionText(QStringLiteral("userId"))}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [this, key](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            const QJsonValue result = reply.value(QStringLiteral("result"));
            // A reply is ignored if it has a result other than success or lacks the key. A reply
            // with no result field at all is accepted.
            if ((!result.isUndefined() && result.toString() != QLatin1String("success")) ||
                !reply.contains(key))
                return;
            const QString balance = JsonText::text(reply.value(key));
            UserDefaults::standard().setValue(balanceKey, balance);
            m_integralLabel->setText(balancePrefix + balance);
        },
        [](const NetworkError &) {});
}

void ScanCodeViewController::initView() {
    buildBottomButtons();

    // The line starts at the top of its travel and moves down first.
    m_upOrdown = false;
    m_num = 0;
    m_lineImageView = new QLabel(this);
    m_lineImageView->setObjectName(QStringLiteral("lineImageView"));
    m_lineImageView->setAttribute(Qt::WA_TranslucentBackground);
    m_lineImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lineImageView->setScaledContents(true);
    m_lineImageView->setPixmap(ScanArtwork::scanLine(QSize(220, 2)));
    // This geometry holds only until the first animation1 tick moves the line into the frame.
    m_lineImageView->setGeometry(50, 110, 220, 2);
    m_lineImageView->show();

    m_timer = new QTimer(this);
    m_timer->setInterval(LineTimerMs);
    connect(m_timer, &QTimer::timeout, this, &ScanCodeViewController::animation1);
    m_scanTimer = new QTimer(this);
    // The max keeps the interval at 1 millisecond or more, whatever Clock::scaled returns.
    m_scanTimer->setInterval(std::max(1, Clock::scaled(ScanTimerMs)));
    connect(m_scanTimer, &QTimer::timeout, this, &ScanCodeViewController::isScanCode);
    m_timer->start();
    m_scanTimer->start();

    // The dialog is built here once. InputCodeAction calls makeInputCodeAlertView again, and it
    // returns early when the dialog exists.
    makeInputCodeAlertView();
}

void ScanCodeViewController::buildBottomButtons() {
    const QString style = QStringLiteral("QPushButton { background-color: rgb(225,64,64); border: none; }"
                                         "QPushButton:pressed { background-color: rgb(196,48,48); }");
    // Each button fills a third of the bar. Its icon and caption are separate labels above it that
    // ignore mouse events, so presses reach the button.
    auto makeButton = [&](const QString &name, void (ScanCodeViewController::*action)()) {
        auto *button = new QPushButton(m_bottomView);
        button->setObjectName(name);
        button->setStyleSheet(style);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, action);
        button->show();
        return button;
    };
    m_inputButton = makeButton(QStringLiteral("inputButton"), &ScanCodeViewController::InputCodeAction);
    // This button starts the rules segue, not the torch; the torch is m_flashliaghtbtn.
    m_lightButton = makeButton(QStringLiteral("lightButton"), &ScanCodeViewController::IntegralRuleAction);
    m_recordButton = makeButton(QStringLiteral("recordButton"), &ScanCodeViewController::CodeRecordAction);

    const QStringList captions{QStringLiteral("手动输入"), QStringLiteral("积分规则"),
                               QStringLiteral("扫码记录")};
    for (int i = 0; i < 3; ++i) {
        auto *icon = new QLabel(m_bottomView);
        icon->setPixmap(ScanArtwork::bottomIcon(i + 1));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *caption = makeOverlayLabel(m_bottomView, 20, true);
        caption->setText(captions.at(i));
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->show();
        caption->show();
        // Icons and captions are stored alternately, icon i at 2i and its caption at 2i+1, which
        // layoutViews relies on.
        m_bottomDecorations << icon << caption;
    }
}

void ScanCodeViewController::makeInputCodeAlertView() {
    if (m_inputCodeAlertView)
        return;
    m_inputCodeAlertView = new AlertView(QStringLiteral("输入条形码20位数字"), QString(),
                                         QStringLiteral("取消"), {QStringLiteral("确定")}, this);
    m_inputCodeAlertView->setStyle(AlertView::Style::PlainTextInput);
    auto *field = new FilteredLineEdit;
    field->setObjectName(QStringLiteral("inputCodeField"));
    field->setRule(manualCodeRule());
    m_inputCodeAlertView->setTextField(field);
    // Both callbacks act only on button index 1.
    m_inputCodeAlertView->setCallback([this](AlertView *, int index) { alertViewClicked(index); }, this);
    m_inputCodeAlertView->setWillDismissCallback(
        [this](AlertView *, int index) { alertViewWillDismiss(index); }, this);
}

TextInputRule ScanCodeViewController::manualCodeRule() {
    // Typing stops at the twentieth digit; deleting never does, so a pasted over-long code can be shortened.
    TextInputRule rule = TextInputRule::digits(CodeLength);
    rule.deletionsAlwaysAccepted = true;
    return rule;
}

// Left inset of the scan frame, chosen by screen size in pixels. Two exact sizes get wider insets
// and every other size gets 20. Example: 750×1334 gives 48.
int ScanCodeViewController::regionInset(const QSize &screenModePixels) {
    if (screenModePixels == QSize(750, 1334))
        return 48;
    if (screenModePixels == QSize(1242, 2208))
        return 68;
    return 20;
}

// Gives the region as fractions of the view with the axes swapped: x comes from the top, y from
// the inset, width from the frame's height and height from its width. Example: a 375×667 view with
// inset 48 gives about (0.165, 0.128, 0.345, 0.747).
QRectF ScanCodeViewController::regionOfInterest(const QSizeF &viewSize, int inset) {
    // An empty view yields an empty rectangle instead of a division by zero.
    if (viewSize.isEmpty())
        return {};
    const double w = viewSize.width();
    const double h = viewSize.height();
    return QRectF(RegionTop / h, inset / w, RegionHeight / h, RegionWidth / w);
}

void ScanCodeViewController::setupCamera() {
    m_cameraView->setSource(m_camera);
    updateRegionOfInterest();
    // UniqueConnection keeps this connection single if setupCamera runs again.
    connect(m_camera, &CameraSource::codeDetected, this, &ScanCodeViewController::captureOutput,
            Qt::UniqueConnection);
    connect(m_camera, &CameraSource::codeLost, this, [this] { captureOutput(QString()); });
}

QSize ScanCodeViewController::screenModePixels() const {
    // The phone window is the device's screen. Phones of its size draw a point with at least two pixels, so a
    // desktop at one pixel per point counts as such a phone.
    const QWidget *display = window();
    if (!display || display->size().isEmpty())
        return {};
    // Example: a 375×667 window at ratio 1 is scaled by 2 to 750×1334, which regionInset maps to
    // 48.
    const double scale = std::max(2.0, display->devicePixelRatioF());
    return (QSizeF(display->size()) * scale).toSize();
}

void ScanCodeViewController::checkDeviceAuthorizationStatus() {
    if (m_camera->isAvailable())
        return;
    // Without a camera the picture stays empty; the grey background shows instead of a black preview.
    m_cameraView->hide();
    // Queued, so the alert comes after viewDidLoad has finished rather than in the middle of it.
    QMetaObject::invokeMethod(
        this, [] { Utils::showAlertView(messageCameraAccess); }, Qt::QueuedConnection);
}

void ScanCodeViewController::updateRegionOfInterest() {
    // Measured again on every layout: the screen learns its window and size only once it is on a stack.
    m_regionInset = regionInset(screenModePixels());
    m_camera->setViewSize(size());
    m_camera->setRegionOfInterest(regionOfInterest(size(), m_regionInset));
}

QRect ScanCodeViewController::scanFrameRect() const {
    return QRect(m_regionInset, RegionTop, RegionWidth, RegionHeight);
}

void ScanCodeViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    // Before the view loads, the buttons and the line view that layoutViews places do not exist
    // yet.
    if (isViewLoaded())
        layoutViews();
}

void ScanCodeViewController::layoutViews() {
    const int w = width();
    const int h = height();
    m_cameraView->setGeometry(rect());
    // Lowered so every overlay stays above the camera picture.
    m_cameraView->lower();
    updateRegionOfInterest();

    const QRect frame = scanFrameRect();
    m_bgImageView->setGeometry(frame);
    m_bgImageView->setPixmap(ScanArtwork::scanFrame(frame.size()));
    // The balance sits 50 above the frame, the alert 11 below it, and the torch button 51 below
    // it, centred on the frame.
    m_integralLabel->setGeometry(0, frame.top() - 50, w, 30);
    m_alertLabel->setGeometry(0, frame.bottom() + 11, w, 30);
    m_flashliaghtbtn->setGeometry(frame.center().x() - 22, frame.bottom() + 51, 44, 44);

    m_bottomView->setGeometry(0, h - BottomBarHeight, w, BottomBarHeight);
    // Example with width 375: third is 125, so the buttons start at 0, 125 and 250 with widths
    // 124, 124 and 125. The last takes the remainder, so the bar is filled to its right edge.
    const double third = w / 3.0;
    m_inputButton->setGeometry(0, 0, int(third - 0.5), BottomBarHeight);
    m_lightButton->setGeometry(int(third), 0, int(third - 0.5), BottomBarHeight);
    m_recordButton->setGeometry(int(2 * third), 0, w - int(2 * third), BottomBarHeight);
    for (int i = 0; i < 3; ++i) {
        // Icons 35 wide and captions 100 wide are centred in their third. At width 375, icon 0 is
        // at x 45 and caption 0 at x 12.
        m_bottomDecorations.at(2 * i)->setGeometry(int((third - 35) / 2 + i * third), 10, 35, 35);
        m_bottomDecorations.at(2 * i + 1)->setGeometry(int((third - 100) / 2 + i * third), 45, 100, 30);
        m_bottomDecorations.at(2 * i)->raise();
        m_bottomDecorations.at(2 * i + 1)->raise();
    }
    // The bar is raised above the frame and labels, then the scan line above everything.
    m_bottomView->raise();
    m_lineImageView->raise();
}

void ScanCodeViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    installStandardBackButton();
    // Both timers fire at once and then keep their rhythm.
    m_timer->start();
    m_scanTimer->start();
    // Calling both slots directly arms scanning and places the line without waiting for the first
    // tick.
    isScanCode();
    animation1();
    m_camera->start();
}

void ScanCodeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The wedge takes keys only while the screen is fully shown and is turned off as soon as the
    // screen starts to leave.
    m_wedge->setEnabled(true);
}

void ScanCodeViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    m_wedge->setEnabled(false);
    m_timer->stop();
    m_scanTimer->stop();
    m_camera->stop();
}

void ScanCodeViewController::backButtonPressed() {
    ScanCodeBackAction();
}

void ScanCodeViewController::ScanCodeBackAction() {
    if (NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}

bool ScanCodeViewController::isSureNumberCharacters(const QString &text) {
    // True only for exactly 20 ASCII digits. Digits from other scripts fail.
    return text.size() == CodeLength &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void ScanCodeViewController::showAlertMessage(const QString &text) {
    m_alertLabel->setText(text);
    m_alertLabel->show();
    m_alertLabel->raise();
}

void ScanCodeViewController::scheduleAlertHiding() {
    // Restarting the single-shot timer pushes the hiding back with each call.
    m_alertHideTimer->start(Clock::scaled(AlertHideDelayMs));
}

bool ScanCodeViewController::isAlertHidingPending() const {
    return m_alertHideTimer->isActive();
}

void ScanCodeViewController::AlertLabelDissmiss() {
    m_alertLabel->hide();
}

bool ScanCodeViewController::storeConditionHolds() const {
    // Storing is allowed when the network is reachable, or offline when the offline setting is on.
    return AppState::instance().networkReachable ||
           UserDefaults::standard().boolForKey(QStringLiteral("offline"));
}

// Handles one reading from the camera or the wedge. An empty code means nothing is in view and
// starts the countdown to hide the message. Length is checked before digits, so a 19-character
// code reports the length message. These two messages appear even while disarmed; only a valid
// code is held back by m_isScan.
void ScanCodeViewController::captureOutput(const QString &code) {
    if (code.isEmpty()) {
        scheduleAlertHiding();
        return;
    }
    if (code.size() != CodeLength) {
        showAlertMessage(messageWrongLength);
        return;
    }
    if (!isSureNumberCharacters(code)) {
        showAlertMessage(messageNotAllDigits);
        return;
    }
    // A valid code cancels pending hiding, so its message stays while the code remains in view.
    m_alertHideTimer->stop();
    if (!m_isScan)
        return;
    if (!storeConditionHolds()) {
        showAlertMessage(messageOffline);
        return;
    }
    // Disarmed before the asynchronous store, so readings that arrive before m_scanTimer re-arms
    // are ignored.
    m_isScan = false;
    storeCode(code, [this, code](int result) {
        if (result != 0) {
            // Any positive result counts the user's earlier copies of the code.
            showAlertMessage(code + (result > 0 ? suffixDuplicate : suffixFailed));
            return;
        }
        // Only a stored code gives sound or vibration and is uploaded.
        showAlertMessage(code + suffixStored);
        AlertSoundShake();
        sendScan();
    });
}

// Fills the shared record with state 0 and the local date alone, formatted yyyy-MM-dd.
void ScanCodeViewController::InsertSqlite(const QString &code) {
    m_codeRecord.userId = sessionText(QStringLiteral("userId"));
    m_codeRecord.barCode = code;
    m_codeRecord.terminalCode = sessionText(QStringLiteral("terminalCode"));
    m_codeRecord.state = 0;
    m_codeRecord.time = Clock::now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// The record is stored on the database thread; `stored` takes InsertCodeRecord's result on the UI thread,
// with the record as the scan's own again (a code typed meanwhile may have taken its place).
void ScanCodeViewController::storeCode(const QString &code, std::function<void(int)> stored) {
    InsertSqlite(code);
    // The worker gets a copy, so the database thread never touches m_codeRecord.
    const CodeRecord record = m_codeRecord;
    auto inserting = DatabaseWorker::shared().run(
        [record](DatabaseUtil &database) { return database.InsertCodeRecord(record); });
    DatabaseWorker::then(inserting, this, [this, record, stored = std::move(stored)](int result) {
        m_codeRecord = record;
        stored(result);
    });
}

// Builds the /mt/s request from m_codeRecord, so it must run after storeCode's callback has
// restored that record. Session keys absent from UserDefaults are sent as empty strings.
QJsonObject ScanCodeViewController::UploadData() const {
    QJsonObject fields;
    fields.insert(QStringLiteral("codes"),
                  QJsonArray{QJsonObject{{QStringLiteral("barCode"), m_codeRecord.barCode},
                                         {QStringLiteral("time"), m_codeRecord.time}}});
    for (const QString &key :
         {QStringLiteral("collect_code"), QStringLiteral("collect_id"), QStringLiteral("terminalCode"),
          QStringLiteral("unique_id"), QStringLiteral("shop_uuid"), QStringLiteral("master_code"),
          QStringLiteral("userId")})
        fields.insert(key, sessionValue(key));
    // QString::asprintf formats in the C locale: always a point, six decimals.
    fields.insert(QStringLiteral("storeLatitude"),
                  QString::asprintf("%f", AppState::instance().currentLatitude));
    fields.insert(QStringLiteral("storeLongitude"),
                  QString::asprintf("%f", AppState::instance().currentLongitude));
    return fields;
}

void ScanCodeViewController::sendScan() {
    AppDelegate *app = AppDelegate::instance();
    // With no app or no upload service, the record stays stored and is not uploaded from here.
    if (!app || !app->scanUploadService())
        return;
    // The service marks the code that a "success" reply names; a failure leaves the record for a later
    // upload.
    app->scanUploadService()->upload(QStringLiteral("/mt/s"), UploadData(),
                                     ScanUploadService::MarkMode::FirstNamedCode, m_codeRecord.userId, this);
}

void ScanCodeViewController::AlertSoundShake() {
    const UserDefaults &defaults = UserDefaults::standard();
    // Sound and vibration each follow their own setting and can both be on.
    if (defaults.boolForKey(QStringLiteral("isVoice")))
        playSound();
    if (defaults.boolForKey(QStringLiteral("isShock")))
        PlayShake();
}

void ScanCodeViewController::playSound() {
    m_feedback->playSound();
}

void ScanCodeViewController::PlayShake() {
    m_feedback->playShake();
}

void ScanCodeViewController::isScanCode() {
    // Each tick of m_scanTimer re-arms camera and wedge scanning.
    m_isScan = true;
}

// Moves the line one step per tick, 100 steps down and then back. y runs from the frame top + 10
// to top + 210, inside the 230-high frame.
void ScanCodeViewController::animation1() {
    if (!m_upOrdown) {
        ++m_num;
        if (m_num >= 100)
            m_upOrdown = true;
    } else {
        --m_num;
        if (m_num <= 0)
            m_upOrdown = false;
    }
    // Reading the frame's geometry makes the line follow any later layout.
    const QRect frame = m_bgImageView->geometry();
    m_lineImageView->setGeometry(frame.x() + 10, frame.y() + 10 + 2 * m_num, frame.width() - 20, 2);
}

// The dialog is reused, and its field is emptied each time it opens.
void ScanCodeViewController::InputCodeAction() {
    makeInputCodeAlertView();
    m_inputCodeAlertView->setStyle(AlertView::Style::PlainTextInput);
    auto *field = static_cast<FilteredLineEdit *>(m_inputCodeAlertView->textField());
    field->setText(QString());
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_inputCodeAlertView->show();
}

void ScanCodeViewController::inputCodeAlertViewShow() {
    if (m_inputCodeAlertView)
        m_inputCodeAlertView->show();
}

void ScanCodeViewController::alertViewClicked(int buttonIndex) {
    if (buttonIndex != 1 || !m_inputCodeAlertView)
        return;
    const QString text = m_inputCodeAlertView->textField()->text();
    // A text of exactly 20 characters is taken as a full code. The trimmed check turns away text
    // that is all spaces.
    if (text.size() == CodeLength && !text.trimmed().isEmpty()) {
        storeTypedCode(text);
        return;
    }
    // A short code reopens the dialog after DialogReshowMs so it can be completed.
    // alertViewWillDismiss shows the HUD for the same case.
    QTimer::singleShot(Clock::scaled(DialogReshowMs), this, &ScanCodeViewController::inputCodeAlertViewShow);
}

void ScanCodeViewController::alertViewWillDismiss(int buttonIndex) {
    if (buttonIndex != 1 || !m_inputCodeAlertView)
        return;
    // Checked as the dialog closes, so a short code shows its HUD before the dialog reopens.
    if (m_inputCodeAlertView->textField()->text().size() != CodeLength)
        ProgressHUD::showError(manualEntryHud, 1.0);
}

void ScanCodeViewController::storeTypedCode(const QString &code) {
    if (!storeConditionHolds()) {
        showAlertMessage(messageOffline);
        // Hidden after the usual delay, since no camera reading is guaranteed to start that timer.
        scheduleAlertHiding();
        return;
    }
    // A typed code neither tests nor changes the arming; a stored one writes no message and a duplicate is
    // refused silently, but one that could not be stored is said to be, as the camera's is.
    storeCode(code, [this, code](int result) {
        if (result < 0) {
            showAlertMessage(code + suffixFailed);
            scheduleAlertHiding();
            return;
        }
        if (result != 0)
            return;
        AlertSoundShake();
        sendScan();
    });
}

void ScanCodeViewController::FlashlightAction() {
    // Without a torch nothing changes, neither the state nor the icon.
    if (!m_camera->isTorchSupported())
        return;
    m_flashlight = !m_flashlight;
    // Because true means off, the torch is set to the negation, and while it is lit the icon shows
    // the turn-off picture.
    m_camera->setTorchOn(!m_flashlight);
    m_flashliaghtbtn->setIcon(ScanArtwork::torch(!m_flashlight));
}

void ScanCodeViewController::IntegralRuleAction() {
    // Each of these actions only starts its named segue.
    performSegue(QStringLiteral("to_rule"));
}

void ScanCodeViewController::CodeRecordAction() {
    performSegue(QStringLiteral("to_coderecord"));
}

void ScanCodeViewController::SettingAction() {
    performSegue(QStringLiteral("scan_to_set"));
}
