/*
 * Lets a logged-in user see and resubmit the position stored for their account. On load it asks
 * the server for the stored position, reverse-geocodes it and, if location services allow, asks
 * for a device fix by posting "getlocation". The relocate button posts the same request, runs a
 * 10-second countdown on itself, and a second later reverse-geocodes whatever position AppState
 * then holds. The displayed coordinates and address change only while AppState has a non-zero fix.
 * Submitting sends AppState's current position, not the labels, and on success stores the label
 * texts in UserDefaults.
 */
#include "NewLoactionViewController.h"

#include "app/AppDelegate.h"
#include "core/AppConfig.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/LegacyNumber.h"
#include "net/BaseEngine.h"
#include "platform/device/LocationAuthorization.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/shell/common/CountdownTimer.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Length of the relocate countdown in seconds, and the value m_timeout is reset to.
constexpr int RelocateSeconds = 10;
// Background of the relocate button, also handed to the countdown as its ready color.
const QColor ReadyColor(242, 114, 51);

QJsonValue sessionValue(const QString &key) {
    // A missing key gives an invalid QVariant and so a null JSON value in the request.
    return QJsonValue::fromVariant(UserDefaults::standard().value(key));
}

QLabel *resultLine(const QString &objectName, const QString &text) {
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    // Plain text keeps addresses from the geocoder from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px; padding: 10px 16px; "
                                        "background: white; border-bottom: 1px solid #e5e5e5;"));
    return label;
}

double degrees(const QJsonValue &value) {
    // Accepts either a JSON number or numeric text, so 31.2 and "31.2" give the same degrees.
    return value.isDouble() ? value.toDouble() : LegacyNumber::doubleValue(JsonText::text(value));
}

bool hasFix() {
    const AppState &state = AppState::instance();
    // Zero in either coordinate counts as no fix, e.g. (121.47, 0) returns false.
    return state.currentLongitude != 0 && state.currentLatitude != 0;
}
} // namespace

NewLoactionViewController::NewLoactionViewController(QWidget *parent)
    : ViewController(parent) {}

void NewLoactionViewController::viewDidLoad() {
    // initSearch must run before GetNewLocationAction, whose reply calls searchAddress on
    // m_search; CheckLocation then may start a device fix.
    initdata();
    initview();
    initSearch();
    GetNewLocationAction();
    CheckLocation();
}

void NewLoactionViewController::initdata() {
    setTitle(QStringLiteral("重新定位"));
    m_timeout = RelocateSeconds;
}

void NewLoactionViewController::initview() {
    setObjectName(QStringLiteral("NewLoactionViewController"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("NewLoactionViewController { background: #f2f2f2; }"));

    m_longiLabel = resultLine(QStringLiteral("longiLabel"), QStringLiteral("经度: "));
    m_latiLabel = resultLine(QStringLiteral("latiLabel"), QStringLiteral("纬度: "));
    m_addressLabel = resultLine(QStringLiteral("addressLabel"), QStringLiteral("地址: "));

    m_getLocationBtn = new QPushButton;
    m_getLocationBtn->setObjectName(QStringLiteral("getLocationBtn"));
    m_getLocationBtn->setMinimumHeight(44);
    m_getLocationBtn->setCursor(Qt::PointingHandCursor);
    m_getLocationBtn->setFlat(true);
    QPalette palette = m_getLocationBtn->palette();
    palette.setColor(QPalette::Button, ReadyColor);
    m_getLocationBtn->setPalette(palette);
    m_getLocationBtn->setAutoFillBackground(true);
    m_timeLabel = new QLabel(QStringLiteral("重新定位"), m_getLocationBtn);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_timeLabel->setStyleSheet(QStringLiteral("color: white; font-size: 17px;"));
    m_timeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *labelLayout = new QHBoxLayout(m_getLocationBtn);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addWidget(m_timeLabel);
    connect(m_getLocationBtn, &QPushButton::clicked, this, &NewLoactionViewController::GetNewLoactionAction);

    m_postLocationBtn = FormRows::primaryButton(QStringLiteral("提交"), QStringLiteral("postLocationBtn"));
    connect(m_postLocationBtn, &QPushButton::clicked, this,
            &NewLoactionViewController::PostNewLocationAction);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_longiLabel);
    layout->addWidget(m_latiLabel);
    layout->addWidget(m_addressLabel);
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(16, 28, 16, 0);
    buttons->setSpacing(16);
    buttons->addWidget(m_getLocationBtn);
    buttons->addWidget(m_postLocationBtn);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

void NewLoactionViewController::initSearch() {
    // Parented to the screen, so the geocoder is deleted with it.
    m_search = new ReverseGeocoder(AppConfig::current().mapReleaseKey, this);
}

void NewLoactionViewController::viewWillAppear(bool) {
    installStandardBackButton();
    // Connects only while no connection is held, so showing the screen again after
    // viewWillDisappear reconnects once instead of doubling the handler.
    if (!m_searchConnection)
        m_searchConnection = connect(m_search, &ReverseGeocoder::reGeocodeSearchDone, this,
                                     &NewLoactionViewController::onReGeocodeSearchDone);
}

void NewLoactionViewController::viewWillDisappear(bool) {
    // A late reply reaches nobody.
    disconnect(m_searchConnection);
    // Clearing the handle lets the next viewWillAppear connect again.
    m_searchConnection = {};
}

void NewLoactionViewController::GetNewLocationAction() {
    ProgressHUD::show(QStringLiteral("定位中..."));
    auto onError = [](const NetworkError &) {
        ProgressHUD::showError(QStringLiteral("网络异常，请重新操作!"), 1.5);
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    // Without a shared engine the same error path runs at once and the error message shows
    // immediately.
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/getLonAndLan"), QJsonObject{{QStringLiteral("userid"), sessionValue("userId")}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [this](const QJsonValue &reply) { onStoredPosition(reply); }, onError);
}

void NewLoactionViewController::onStoredPosition(const QJsonValue &value) {
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    // A non-success reply leaves the labels as they are; the overlay is already dismissed.
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success"))
        return;
    // The stored position passes through single precision, as it always has.
    m_cLati = float(degrees(reply.value(QStringLiteral("gpsLan"))));
    m_cLongi = float(degrees(reply.value(QStringLiteral("gpsLon"))));
    // The stored position appears only if the device also has a fix; see onReGeocodeSearchDone.
    searchAddress(m_cLati, m_cLongi);
}

void NewLoactionViewController::CheckLocation() {
    using Status = LocationAuthorization::Status;
    const Status status = LocationAuthorization::authorizationStatus();
    // Services on with Always or NotDetermined asks for a fix; Denied shows the alert; any other
    // case does nothing.
    if (LocationAuthorization::locationServicesEnabled() &&
        (status == Status::Always || status == Status::NotDetermined)) {
        NotificationCenter::defaultCenter().post(QStringLiteral("getlocation"));
    } else if (status == Status::Denied) {
        auto *alert = new AlertView(
            QStringLiteral("定位功能不可用"),
            QStringLiteral(
                "请到手机系统的[设置]->[隐私]->[定位服务]中打开定位服务，并允许积点通使用定位服务。"),
            QStringLiteral("确定"));
        alert->show();
    }
}

void NewLoactionViewController::searchAddress(double latitude, double longitude) {
    // Takes latitude first, then longitude, the reverse of the labels' order.
    m_search->reverseGeocode(latitude, longitude, 100, true);
}

void NewLoactionViewController::onReGeocodeSearchDone(const ReverseGeocodeResult &result) {
    // The position shows only once the device itself has a fix.
    if (!hasFix()) {
        // Without a fix both lines read 0.000000 and the address is blank, whatever the geocoder
        // returned.
        m_longiLabel->setText(QStringLiteral("经度: %1").arg(0.0, 0, 'f', 6));
        m_latiLabel->setText(QStringLiteral("纬度: %1").arg(0.0, 0, 'f', 6));
        m_addressLabel->setText(QStringLiteral("地址: "));
        return;
    }
    // Six decimals, e.g. 121.4737 shows as "经度: 121.473700".
    m_longiLabel->setText(QStringLiteral("经度: %1").arg(m_cLongi, 0, 'f', 6));
    m_latiLabel->setText(QStringLiteral("纬度: %1").arg(m_cLati, 0, 'f', 6));
    m_addressLabel->setText(
        QStringLiteral("地址: %1%2%3").arg(result.formattedAddress, result.street, result.number));
}

void NewLoactionViewController::GetNewLoactionAction() {
    ProgressHUD::show(QStringLiteral("定位中..."));
    NotificationCenter::defaultCenter().post(QStringLiteral("getlocation"));
    m_timeout = RelocateSeconds;
    // Stops any countdown still running on the button before starting a new one, so repeated taps
    // don't leave two timers updating the label.
    delete CountdownTimer::runningOn(m_getLocationBtn);
    auto *countdown = new CountdownTimer(m_timeout, m_timeLabel, m_getLocationBtn);
    countdown->setTexts(QStringLiteral("%1秒后重新定位"), QStringLiteral("重新定位"));
    countdown->setReadyColor(ReadyColor);
    countdown->start();
    // Gives the posted "getlocation" a scaled second before AppState's position is read; if
    // nothing arrived by then, its previous values are used.
    QTimer::singleShot(Clock::scaled(1000), this, &NewLoactionViewController::AddressReGeocodeSearch);
}

void NewLoactionViewController::AddressReGeocodeSearch() {
    const AppState &state = AppState::instance();
    m_cLongi = state.currentLongitude;
    m_cLati = state.currentLatitude;
    // Closes the overlay shown by GetNewLoactionAction before the lookup starts.
    ProgressHUD::dismiss();
    searchAddress(m_cLati, m_cLongi);
}

void NewLoactionViewController::PostNewLocationAction() {
    // Without a fix the current location is (0, 0): sending it would overwrite the stored position.
    if (!hasFix()) {
        Utils::showAlertView(QStringLiteral("未获取到当前位置,请重新定位后再提交!"));
        return;
    }
    ProgressHUD::show(QStringLiteral("正在提交..."));
    auto onError = [this](const NetworkError &) {
        m_postLocationBtn->setEnabled(true);
        ProgressHUD::dismissWithError(QStringLiteral("网络超时,请重新提交!"), 1.0);
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // Disabled only once the request is sure to be sent; onError and onSubmitReply enable it
    // again.
    m_postLocationBtn->setEnabled(false);
    const AppState &state = AppState::instance();
    const QJsonObject fields{{QStringLiteral("userid"), sessionValue("userId")},
                             {QStringLiteral("type"), sessionValue("userType")},
                             {QStringLiteral("longitude"), QString::number(state.currentLongitude, 'f', 6)},
                             {QStringLiteral("latitude"), QString::number(state.currentLatitude, 'f', 6)}};
    client->postEncrypted(
        QStringLiteral("/mt/updateLongitudeLatitude"), fields, BaseEngine::SignVariant::LoginSuccess,
        BaseEngine::Effect::Changes, this, [this](const QJsonValue &reply) { onSubmitReply(reply); },
        onError);
}

void NewLoactionViewController::onSubmitReply(const QJsonValue &value) {
    m_postLocationBtn->setEnabled(true);
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        // On failure the server's "msg" is shown as is and nothing is stored.
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        return;
    }
    // Stores the label texts as displayed, prefixes included, e.g. "经度: 121.473700".
    UserDefaults::standard().setValues({{QStringLiteral("newlongi"), m_longiLabel->text()},
                                        {QStringLiteral("newlati"), m_latiLabel->text()},
                                        {QStringLiteral("newadd"), m_addressLabel->text()}});
    Utils::showAlertView(QStringLiteral("提交成功!"));
}
