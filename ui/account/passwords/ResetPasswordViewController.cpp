/*
 * Runs the forgotten-password flow without a session: the user enters a phone number, requests an
 * SMS code, and submits that code with a new password. Requesting a code starts a 59-second
 * countdown on the code button and posts the number to /mt/forgetPasswordValid. A success reply
 * supplies type and id, which are kept and sent back with the reset to /mt/forgetUpdatePassword.
 * Both start as "0", so a reset submitted before any successful code reply carries those values.
 * After a successful reset, a password saved for the same number is removed, and confirming the
 * alert pops this screen.
 */
#include "ResetPasswordViewController.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/PasswordStore.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "ui/shell/common/CountdownTimer.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Countdown length in seconds for the code button; it is also the starting value of m_timeout.
constexpr int CodeSeconds = 59;
// Passed both to the code button when it is built and to each countdown as its ready colour, so
// the two stay the same.
const QColor CodeReadyColor(242, 114, 51);

} // namespace

ResetPasswordViewController::ResetPasswordViewController(QWidget *parent)
    : ViewController(parent) {}

void ResetPasswordViewController::viewDidLoad() {
    setTitle(QStringLiteral("找回密码"));
    m_timeout = CodeSeconds;
    m_resetType = QStringLiteral("0");
    m_resetId = QStringLiteral("0");
    installStandardBackButton();
    buildView();
}

void ResetPasswordViewController::buildView() {
    setObjectName(QStringLiteral("ResetPasswordViewController"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ResetPasswordViewController { background: #f2f2f2; }"));

    m_usernameTextField =
        FormRows::field(QStringLiteral("usernameTextField"), 1, QStringLiteral("请输入手机号"));
    // The input rules cap phone numbers at 11 digits and codes at 6. Validation still checks that
    // the code has exactly 6 characters, because the rule allows fewer.
    m_usernameTextField->setRule(TextInputRule::digits(11));
    m_codeTextField = FormRows::field(QStringLiteral("codeTextField"), 2, QStringLiteral("请输入验证码"));
    m_codeTextField->setRule(TextInputRule::digits(6));
    m_newlyTextField =
        FormRows::field(QStringLiteral("newlyTextField"), 3, QStringLiteral("8-20位数字和字母组合"));
    m_newlysTextField =
        FormRows::field(QStringLiteral("newlysTextField"), 4, QStringLiteral("请再次输入新密码"));
    for (FilteredLineEdit *password : {m_newlyTextField, m_newlysTextField}) {
        password->setRule(TextInputRule::limitedTo(20));
        password->setEchoMode(QLineEdit::Password);
    }

    m_getCodeBtn = FormRows::codeButton(QStringLiteral("getCodeBtn"), QStringLiteral("timeLabel"),
                                        QSize(120, 32), CodeReadyColor, &m_timeLabel);
    connect(m_getCodeBtn, &QPushButton::clicked, this,
            &ResetPasswordViewController::GetVerificationCodeAction);

    m_commitBtn = FormRows::primaryButton(QStringLiteral("提交"), QStringLiteral("commitBtn"));
    connect(m_commitBtn, &QPushButton::clicked, this, &ResetPasswordViewController::CommitResetPwdAction);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FormRows::row(FormRows::caption(QStringLiteral("手机号")), m_usernameTextField));
    layout->addWidget(
        FormRows::row(FormRows::caption(QStringLiteral("验证码")), m_codeTextField, m_getCodeBtn));
    layout->addWidget(FormRows::row(FormRows::caption(QStringLiteral("新密码")), m_newlyTextField));
    layout->addWidget(FormRows::row(FormRows::caption(QStringLiteral("确认密码")), m_newlysTextField));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 28, 16, 0);
    buttonRow->addWidget(m_commitBtn);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    FormRows::submitOnEnter(this, m_commitBtn);
}

void ResetPasswordViewController::viewWillDisappear(bool) {
    ProgressHUD::dismiss();
}

void ResetPasswordViewController::GetVerificationCodeAction() {
    // The number is checked before the countdown starts, so an invalid number never blocks the
    // button.
    if (!Utils::checkPhoneNumInput(m_usernameTextField->text())) {
        Utils::showAlertView(QStringLiteral("请输入正确的手机号!"));
        return;
    }
    // The countdown starts before the request is sent. The button is therefore blocked even when
    // the engine is missing or the request fails.
    m_timeout = CodeSeconds;
    CustomTime();

    // A failed request only shows an alert. The countdown keeps running, and type and id keep
    // their previous values.
    auto onError = [](const NetworkError &) {
        Utils::showAlertView(QStringLiteral("网络超时,请重新获取验证码"));
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/forgetPasswordValid"),
        QJsonObject{{QStringLiteral("mobile"), m_usernameTextField->text()}},
        BaseEngine::SignVariant::LoginBefore, this, [this](const QJsonValue &reply) { onCodeReply(reply); },
        onError);
}

void ResetPasswordViewController::CustomTime() {
    // The button stays blocked for the whole countdown, whatever the request returns.
    delete CountdownTimer::runningOn(m_getCodeBtn);
    auto *countdown = new CountdownTimer(m_timeout, m_timeLabel, m_getCodeBtn);
    countdown->setReadyColor(CodeReadyColor);
    countdown->start();
}

// On success, type and id replace whatever was stored, so the latest code request decides what the
// reset sends. A refusal shows msg and leaves both values unchanged.
void ResetPasswordViewController::onCodeReply(const QJsonValue &value) {
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() == QLatin1String("success")) {
        m_resetType = JsonText::text(reply.value(QStringLiteral("type")));
        m_resetId = JsonText::text(reply.value(QStringLiteral("id")));
    } else {
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
    }
}

// Checks run in form order and only the first fault is shown. For example, a 5-digit code stops at
// the code check before the passwords are examined. Passwords also need 8 to 20 characters and
// approval from Utils::checkPassWorldInput.
bool ResetPasswordViewController::LocationVerification() {
    const QString password = m_newlyTextField->text();
    QString fault;
    if (m_usernameTextField->text().isEmpty())
        fault = QStringLiteral("请输入手机号!");
    else if (m_codeTextField->text().size() != 6)
        fault = QStringLiteral("请输入六位有效验证码!");
    else if (password.isEmpty())
        fault = QStringLiteral("请输入新密码!");
    else if (m_newlysTextField->text().isEmpty())
        fault = QStringLiteral("请输入确认密码!");
    else if (password != m_newlysTextField->text())
        fault = QStringLiteral("两次密码不一致!");
    else if (password.size() < 8 || password.size() > 20)
        fault = QStringLiteral("密码长度位于(8-20位)之间!");
    else if (!Utils::checkPassWorldInput(password))
        fault = QStringLiteral("密码必须同时包含数字和字母!");
    if (fault.isEmpty())
        return true;
    Utils::showAlertView(fault);
    return false;
}

void ResetPasswordViewController::CommitResetPwdAction() {
    if (!LocationVerification())
        return;
    auto onError = [this](const NetworkError &) {
        m_commitBtn->setEnabled(true);
        ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 1.5);
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // The button is disabled only after the engine check, so a missing engine leaves it usable.
    // onCommitReply and onError both enable it again.
    m_commitBtn->setEnabled(false);
    const QJsonObject fields{{QStringLiteral("mobile"), m_usernameTextField->text()},
                             {QStringLiteral("checkCode"), m_codeTextField->text()},
                             {QStringLiteral("password"), m_newlyTextField->text()},
                             {QStringLiteral("type"), m_resetType},
                             {QStringLiteral("id"), m_resetId}};
    client->postEncrypted(
        QStringLiteral("/mt/forgetUpdatePassword"), fields, BaseEngine::SignVariant::LoginBefore,
        BaseEngine::Effect::Changes, this, [this](const QJsonValue &reply) { onCommitReply(reply); },
        onError);
}

void ResetPasswordViewController::onCommitReply(const QJsonValue &value) {
    // The button is enabled again before anything else, so a refusal leaves the form ready for
    // another try.
    m_commitBtn->setEnabled(true);
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        ProgressHUD::showError(JsonText::text(reply.value(QStringLiteral("msg"))), 1.5);
        return;
    }
    ProgressHUD::dismiss();
    // A password remembered for this phone no longer works.
    if (UserDefaults::standard().stringForKey(QStringLiteral("saveusername")) == m_usernameTextField->text())
        PasswordStore::remove(QStringLiteral("savepassword"));
    // Confirming the alert pops only this screen, returning to whichever screen pushed it.
    auto *alert =
        new AlertView(QStringLiteral("提示"), QStringLiteral("密码重置成功!"), QStringLiteral("确定"));
    alert->setCallback(
        [this](AlertView *, int) {
            if (NavigationController *navigation = navigationController())
                navigation->popViewController(true);
        },
        this);
    alert->show();
}
