/*
 * Builds the login form and turns a login reply into a session. A manual login posts the phone
 * number and password, and on "success" calls completeLogin. A login handed over by registration
 * reaches completeLogin too, through the "autoLogin" notification. completeLogin signs in to the
 * push stream, writes the session keys and saved login, starts the unread-count session and opens
 * the next screen. The saved phone number is filled in on each appearance; the password follows
 * later from the keyring.
 */
#include "LoginViewController.h"

#include "LoginXmppSignIn.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"
#include "ui/shell/common/VersionCheck.h"

#include "app/AccountCache.h"
#include "app/AppDelegate.h"
#include "core/LogText.h"
#include "core/UnreadCount.h"
#include "net/BaseEngine.h"
#include "platform/device/LocationTracker.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/PasswordStore.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Names both the keyring entry and an old user-defaults key that SaveUserInfo removes.
const QString kSavePassword = QStringLiteral("savepassword");
const QString kSaveUsername = QStringLiteral("saveusername");
// Caps the phone field and is also checked in the field's changeAccepted handler.
constexpr int kPhoneLimit = 11;
constexpr int kPasswordLimit = 20;

// Accepts a QJsonObject or a variant that converts to a JSON object, such as a QVariantMap.
// Anything else gives an empty object, and AutoLogin then shows its generic failure.
QJsonObject objectOf(const QVariant &value) {
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject();
    return QJsonValue::fromVariant(value).toObject();
}

QLabel *captionLabel(const QString &text) {
    auto *label = new QLabel(text);
    label->setFixedWidth(64);
    label->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
    return label;
}

// The "tag" property tells the two fields apart: 0 for the phone number, 1 for the password.
FilteredLineEdit *inputField(const QString &objectName, int tag) {
    auto *field = new FilteredLineEdit;
    field->setObjectName(objectName);
    field->setProperty("tag", tag);
    field->setFrame(false);
    field->setMinimumHeight(44);
    field->setStyleSheet(QStringLiteral("font-size: 15px; background: transparent;"));
    return field;
}

// The "#fieldRow" selector styles the row only, not its children, and WA_StyledBackground is
// needed for a plain QWidget to paint the stylesheet background.
QWidget *fieldRow(QLabel *caption, QLineEdit *field) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("fieldRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#fieldRow { background: white; border-bottom: 1px solid #e5e5e5; }"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(caption);
    layout->addWidget(field, 1);
    return row;
}

QPushButton *linkButton(const QString &text, const QString &objectName) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #e14040; font-size: 14px; border: none; "
                                         "padding: 6px 0; background: transparent; }"));
    return button;
}

} // namespace

LoginViewController::LoginViewController(QWidget *parent)
    : ViewController(parent) {}

LoginViewController::~LoginViewController() = default;

QStringList LoginViewController::sessionKeys() {
    return {QStringLiteral("city"),         QStringLiteral("county"),        QStringLiteral("province"),
            QStringLiteral("collect_code"), QStringLiteral("collect_id"),    QStringLiteral("master_code"),
            QStringLiteral("shop_uuid"),    QStringLiteral("terminalCode"),  QStringLiteral("unique_id"),
            QStringLiteral("msg"),          QStringLiteral("storeLatitude"), QStringLiteral("storeLongitude"),
            QStringLiteral("type"),         QStringLiteral("userId"),        QStringLiteral("userType"),
            QStringLiteral("username")};
}

void LoginViewController::viewDidLoad() {
    // buildView must come first: it creates m_versionLable, which the next lines set.
    buildView();
    setTitle(QStringLiteral("欢迎登录"));
    m_versionLable->setText(QStringLiteral("V%1").arg(VersionCheck::versionText()));
    m_versionLable->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    initdata();

    // The hidden map view of a phone: only its position updates matter here.
    m_locationTracker = new LocationTracker(this);
    m_locationTracker->start();
}

void LoginViewController::buildView() {
    setObjectName(QStringLiteral("LoginViewController"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("LoginViewController { background: #f2f2f2; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 40, 0, 12);
    layout->setSpacing(0);

    layout->addSpacing(28);

    m_usernameText = inputField(QStringLiteral("usernameText"), 0);
    // Only digits and "." are accepted, up to kPhoneLimit characters.
    m_usernameText->setRule(TextInputRule::allowing(QStringLiteral("0123456789."), kPhoneLimit));
    m_usernameText->setClearButtonEnabled(true);
    m_usernameText->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_usernameText->installEventFilter(this);
    m_passwordText = inputField(QStringLiteral("passwordText"), 1);
    m_passwordText->setRule(TextInputRule::limitedTo(kPasswordLimit));
    m_passwordText->setEchoMode(QLineEdit::Password);
    m_passwordText->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    layout->addWidget(fieldRow(captionLabel(QStringLiteral("手机号")), m_usernameText));
    layout->addWidget(fieldRow(captionLabel(QStringLiteral("密码")), m_passwordText));

    // An accepted change of the phone number drops a password typed for the previous number.
    connect(m_usernameText, &FilteredLineEdit::changeAccepted, this,
            [this](const QString &textBefore, int, int, const QString &) {
                if (textBefore.size() <= kPhoneLimit)
                    m_passwordText->clear();
            });
    // textEdited fires only for the user's edits, not for setText, so filling the fields in
    // fillSavedCredentials or AutoLogin never clears the password here.
    connect(m_usernameText, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            m_passwordText->clear();
    });
    connect(m_usernameText, &QLineEdit::returnPressed, this, &LoginViewController::endEditing);
    // On a desktop, Enter in the password field logs in (ending the editing first, as the button does).
    connect(m_passwordText, &QLineEdit::returnPressed, this, &LoginViewController::LoginAction);

    m_loginButton = new QPushButton(QStringLiteral("登录"));
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setMinimumHeight(44);
    m_loginButton->setCursor(Qt::PointingHandCursor);
    m_loginButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(225,64,64); color: white; font-size: 17px; "
        "border: none; border-radius: 4px; } QPushButton:pressed { background: rgb(190,50,50); }"));
    connect(m_loginButton, &QPushButton::clicked, this, &LoginViewController::LoginAction);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 28, 16, 0);
    buttonRow->addWidget(m_loginButton);
    layout->addLayout(buttonRow);

    m_registerButton = linkButton(QStringLiteral("注册新用户"), QStringLiteral("registerButton"));
    m_resetButton = linkButton(QStringLiteral("忘记密码?"), QStringLiteral("resetPasswordButton"));
    connect(m_registerButton, &QPushButton::clicked, this, &LoginViewController::RegisterAction);
    connect(m_resetButton, &QPushButton::clicked, this, &LoginViewController::ResetPwdAction);
    auto *linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(16, 12, 16, 0);
    linkRow->addWidget(m_registerButton);
    linkRow->addStretch(1);
    linkRow->addWidget(m_resetButton);
    layout->addLayout(linkRow);

    layout->addStretch(1);
    m_versionLable = new QLabel;
    m_versionLable->setObjectName(QStringLiteral("versionLable"));
    m_versionLable->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));
    m_versionLable->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(m_versionLable);
}

void LoginViewController::initdata() {
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("autoLogin"),
                                                    [this](const QVariant &object) { AutoLogin(object); });
}

void LoginViewController::viewWillAppear(bool animated) {
    m_usernameText->setPlaceholderText(QStringLiteral("请输入手机号"));
    m_passwordText->setPlaceholderText(QStringLiteral("请输入密码"));
    fillSavedCredentials();

    // viewWillAppear runs on every appearance; the flag keeps the observer to one registration, so
    // one notification calls GetLocation once.
    if (!m_observingGetLocation) {
        m_observingGetLocation = true;
        NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("getlocation"),
                                                        [this](const QVariant &) { GetLocation(); });
    }

    if (UserDefaults::standard().boolForKey(QStringLiteral("FristLaunch")))
        QTimer::singleShot(0, this, &LoginViewController::GetVersion);
}

void LoginViewController::fillSavedCredentials() {
    UserDefaults &defaults = UserDefaults::standard();
    const QString phone = defaults.stringForKey(kSaveUsername);
    m_usernameText->setText(phone);
    // Emptying the password first is what lets the keyring callback tell whether the user has
    // typed one since.
    m_passwordText->setText(QString());
    // The saved password lives in the keyring; it arrives a moment later and is used only while the form
    // still shows what it was filled with.
    PasswordStore::read(kSavePassword, this, [this, phone](const QString &password, bool found) {
        // Example: the saved number is shown, but the user types another number before the keyring
        // answers; the phone no longer matches, so the saved password is not filled in.
        if (found && m_usernameText->text() == phone && m_passwordText->text().isEmpty())
            m_passwordText->setText(password);
    });
}

bool LoginViewController::eventFilter(QObject *watched, QEvent *event) {
    // Focusing an empty phone field also clears the password, matching the textEdited rule.
    if (watched == m_usernameText && event->type() == QEvent::FocusIn && m_usernameText->text().isEmpty())
        m_passwordText->clear();
    return ViewController::eventFilter(watched, event);
}

void LoginViewController::mousePressEvent(QMouseEvent *event) {
    // A press on the form's background takes the focus out of both fields.
    endEditing();
    ViewController::mousePressEvent(event);
}

void LoginViewController::endEditing() {
    m_usernameText->clearFocus();
    m_passwordText->clearFocus();
}

bool LoginViewController::LocationVerification() {
    if (m_usernameText->text().isEmpty()) {
        Utils::showAlertView(QStringLiteral("请输入手机号!"));
        return false;
    }
    if (m_passwordText->text().isEmpty()) {
        Utils::showAlertView(QStringLiteral("请输入密码!"));
        return false;
    }
    return true;
}

BaseEngine *LoginViewController::engine() const {
    return AppDelegate::sharedEngine();
}

void LoginViewController::LoginAction() {
    // One login at a time: a press that comes before the HUD has taken the keys and the mouse sends none.
    if (m_loginRunning)
        return;
    // Ending the editing first means the fields no longer have focus when the request starts.
    endEditing();
    if (!LocationVerification())
        return;
    const QJsonObject fields{{QStringLiteral("userName"), m_usernameText->text()},
                             {QStringLiteral("passWord"), m_passwordText->text()}};
    ProgressHUD::show(QStringLiteral("登录中..."));
    auto onError = [this](const NetworkError &) {
        m_loginRunning = false;
        ProgressHUD::dismissWithError(QStringLiteral("网络请求超时,请重新登录!"), 1.5);
    };
    BaseEngine *client = engine();
    // With no engine the error path runs at once: the HUD shows the timeout message and
    // m_loginRunning is never set.
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // Set only once a request will really be sent; both the reply callback and onError clear it.
    m_loginRunning = true;
    client->postEncrypted(
        QStringLiteral("/mt/mobileLogin"), fields, BaseEngine::SignVariant::LoginBefore, this,
        [this](const QJsonValue &reply) {
            m_loginRunning = false;
            onLoginReply(reply);
        },
        onError);
}

void LoginViewController::onLoginReply(const QJsonValue &value) {
    qInfo().noquote() << QStringLiteral("login_param_%1").arg(LogText::outside(JsonText::compact(value)));
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    const QString result = reply.value(QStringLiteral("result")).toString();
    // Three outcomes: "success" completes the login, "fail" shows the server's "msg", and anything
    // else, including a reply that is not an object, shows the generic failure.
    if (result == QLatin1String("success"))
        completeLogin(reply);
    else if (result == QLatin1String("fail"))
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
    else
        Utils::showAlertView(QStringLiteral("登录失败,请重新登录!"));
}

void LoginViewController::AutoLogin(const QVariant &object) {
    const QJsonObject handOver = objectOf(object);
    const QJsonObject reply = handOver.value(QStringLiteral("autodata")).toObject();
    const QString result = reply.value(QStringLiteral("result")).toString();
    if (result == QLatin1String("success")) {
        // The handed-over name and password go into the fields because completeLogin and
        // SaveUserInfo read both fields.
        m_usernameText->setText(JsonText::text(handOver.value(QStringLiteral("autoname"))));
        m_passwordText->setText(JsonText::text(handOver.value(QStringLiteral("autopwd"))));
        completeLogin(reply);
        return;
    }
    // The HUD is dismissed only on failure; the success path leaves it to the next screen's
    // handling.
    ProgressHUD::dismiss();
    if (result == QLatin1String("fail"))
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
    else
        Utils::showAlertView(QStringLiteral("登录失败!"));
}

// The order matters: SaveUserInfo stores "username" from the reply's "user_name", and beginSession
// reads it straight after; routeAfterLogin then reads the freshly stored "userType".
void LoginViewController::completeLogin(const QJsonObject &reply) {
    if (!m_xmppSignIn)
        m_xmppSignIn = new LoginXmppSignIn(this);
    // signIn's result is not checked, so a login goes on even when the push stream cannot be
    // started.
    m_xmppSignIn->signIn(m_usernameText->text());
    SaveUserInfo(reply);
    // The unread count is this account's from now on: nothing of the previous one lands in it.
    UnreadCount::instance().beginSession(UserDefaults::standard().stringForKey(QStringLiteral("username")));
    routeAfterLogin(reply);
}

void LoginViewController::routeAfterLogin(const QJsonObject &reply) {
    if (JsonText::text(reply.value(QStringLiteral("msg"))) == QLatin1String("5")) {
        performSegue(QStringLiteral("to_userinfonew"));
        return;
    }
    ViewController *homePage = Storyboard::main().instantiate(QStringLiteral("homepagesid"));
    // Deleting a null homePage is harmless, so a failed instantiate and a missing navigation
    // controller share this path.
    if (!homePage || !navigationController()) {
        delete homePage;
        qWarning("login: no home page to open");
        return;
    }
    const UserDefaults &defaults = UserDefaults::standard();
    // Example: "isQuick" set and "userType" 1 gives "0", so the home page opens the scan screen at
    // once and the push is not animated; with "userType" 2 it gives "1" and the push is animated.
    const bool quick = defaults.boolForKey(QStringLiteral("isQuick")) &&
                       defaults.integerForKey(QStringLiteral("userType")) == 1;
    homePage->setProperty("isQuick", quick ? QStringLiteral("0") : QStringLiteral("1"));
    navigationController()->pushViewController(homePage, !quick);
}

void LoginViewController::SaveSessionKeys(const QJsonObject &reply) {
    // One write: a reply without a key removes what an earlier login stored under it.
    QVariantMap session;
    for (const QString &key : sessionKeys()) {
        const QString replyKey = key == QLatin1String("username") ? QStringLiteral("user_name") : key;
        // A key missing from the reply gives an invalid QVariant, which stands for removal in the
        // one write below.
        session.insert(key, reply.value(replyKey).toVariant());
    }
    // The balances cached by the previous account's screens are not this account's.
    for (const QString &key : AccountCache::keys())
        session.insert(key, QVariant());
    session.insert(QStringLiteral("isLogin"), true);
    // All keys, including the cleared account caches and "isLogin", go in one setValues call.
    UserDefaults::standard().setValues(session);
}

void LoginViewController::SaveUserInfo(const QJsonObject &reply) {
    SaveSessionKeys(reply);
    // The password goes to the keyring only; a store written by an older build may still hold one.
    UserDefaults::standard().setValues(
        {{kSaveUsername, m_usernameText->text()}, {kSavePassword, QVariant()}});
    PasswordStore::write(kSavePassword, m_passwordText->text());
}

void LoginViewController::RegisterAction() {
    performSegue(QStringLiteral("to_registernew"));
}

void LoginViewController::ResetPwdAction() {
    performSegue(QStringLiteral("to_resetpwd"));
}

void LoginViewController::GetLocation() {
    if (m_locationTracker)
        m_locationTracker->start();
}

void LoginViewController::GetVersion() {
    VersionCheck::send(this, QStringLiteral("parm"),
                       [this](const QJsonValue &reply) { onVersionReply(reply); });
}

void LoginViewController::onVersionReply(const QJsonValue &reply) {
    qInfo().noquote() << QStringLiteral("版本信息:%1").arg(LogText::outside(JsonText::compact(reply)));
    const std::optional<QString> url = VersionCheck::offeredUpdate(reply);
    if (!url)
        return;
    // Kept in a member because the alert's callback runs later; a later version reply replaces it.
    m_updateUrl = *url;
    auto *alert = new AlertView(QStringLiteral("已经检测到有最新版本,现在更新吗?"), QString(),
                                QStringLiteral("退出系统"), {QStringLiteral("立即更新")});
    alert->setTag(101);
    alert->setCallback(
        [this](AlertView *, int buttonIndex) {
            // Index 1 is "立即更新" and opens the update address; every other index quits with code 0.
            if (buttonIndex == 1)
                VersionCheck::openUpdateUrl(m_updateUrl);
            else
                VersionCheck::quitApplication(0);
        },
        this);
    alert->show();
}
