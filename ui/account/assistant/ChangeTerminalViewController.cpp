/*
 * Collects the phone number of the new store, asks for confirmation in an alert, posts the change
 * to the exchangeShop endpoint and, after a success alert, logs the session out. Control runs from
 * SubmitAction through the alert callback into ChangeShop and then onReply. The submit button is
 * busy while the request is pending and is released on the reply and on every error path.
 * Accessors expose the field and the button to code outside the controller.
 */
#include "ChangeTerminalViewController.h"

#include "app/SessionLogout.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/input/KeyboardManager.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "ui/account/registration/RegistrationSteps.h"
#include "ui/account/registration/RegistrationStyle.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChangeTerminalViewController::ChangeTerminalViewController(QWidget *parent)
    : ViewController(parent) {}

void ChangeTerminalViewController::viewDidLoad() {
    setTitle(QStringLiteral("我要换店"));
    installStandardBackButton();
    KeyboardManager &keyboard = KeyboardManager::shared();
    // KeyboardManager is a shared instance, so these settings are not scoped to this screen.
    keyboard.setEnabled(true);
    keyboard.setEnableAutoToolbar(true);

    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ChangeTerminalViewController { background: #f2f2f2; }") +
                  RegistrationStyle::formStyleSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("新药店/医疗机构手机号:")));
    m_tel = new FilteredLineEdit;
    m_tel->setObjectName(QStringLiteral("telTextField"));
    // SubmitAction still checks the exact length, because the field can hold fewer than 11
    // characters.
    m_tel->setRule(TextInputRule::digits(11));
    m_tel->setPlaceholderText(QStringLiteral("请输入新门店的注册手机号"));
    layout->addWidget(m_tel);
    layout->addSpacing(12);
    m_submit = RegistrationStyle::submitButton(QStringLiteral("提交"), QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, &ChangeTerminalViewController::SubmitAction);
    layout->addWidget(m_submit);
    layout->addStretch(1);
    FormRows::submitOnEnter(this, m_submit);
}

// Clears the progress shown by ChangeShop if the screen goes away before a reply arrives.
void ChangeTerminalViewController::viewWillDisappear(bool animated) {
    ProgressHUD::dismiss();
}

void ChangeTerminalViewController::SubmitAction() {
    // Only the length is checked: a 10-digit entry is rejected, while any 11 digits pass on to the
    // confirmation alert.
    if (m_tel->text().size() != 11) {
        Utils::showAlertView(QStringLiteral("请填写正确的手机号码"));
        return;
    }
    auto *alert =
        new AlertView(QStringLiteral("确定要换店?"), QStringLiteral("换店之后将退回到登录页面重新登录"),
                      QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setTag(101);
    // The number is copied now, so the request uses what was typed when the alert opened, even if
    // the field changes before the user answers.
    const QString phone = m_tel->text();
    alert->setCallback(
        [this, phone](AlertView *, int index) {
            // Only index 1 starts the change; any other answer leaves the form as it was.
            if (index == 1)
                ChangeShop(phone);
        },
        this);
    alert->show();
}

void ChangeTerminalViewController::ChangeShop(const QString &phone) {
    ProgressHUD::show(QStringLiteral("正在更换..."));
    FormRows::setBusy(m_submit, true);
    // Shared by the missing-engine path and the network failure, so both release the button and
    // show the same timeout message.
    auto onError = [this](const NetworkError &) {
        FormRows::setBusy(m_submit, false);
        ProgressHUD::dismissWithError(QStringLiteral("网络超时,请重新提交!"), 1.0);
    };
    BaseEngine *client = RegistrationSteps::engine();
    // Without an engine the error path runs at once, so the busy state set just above is still
    // cleared.
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // The account is named by the stored userId, not by anything on this form; only the new
    // store's phone comes from the field.
    const QJsonObject fields{
        {QStringLiteral("userid"), UserDefaults::standard().stringForKey(QStringLiteral("userId"))},
        {QStringLiteral("changeMobile"), phone}};
    // Signed as a logged-in request; the reply goes to onReply with this as context.
    client->postEncrypted(
        QStringLiteral("/mt/exchangeShop"), fields, BaseEngine::SignVariant::LoginSuccess,
        BaseEngine::Effect::Changes, this, [this](const QJsonValue &reply) { onReply(reply); }, onError);
}

void ChangeTerminalViewController::onReply(const QJsonValue &value) {
    ProgressHUD::dismiss();
    FormRows::setBusy(m_submit, false);
    m_tel->clearFocus();
    const QJsonObject reply = value.toObject();
    // On anything but success the server's msg is shown and the form stays usable for another try.
    if (JsonText::text(reply.value(QStringLiteral("result"))) != QLatin1String("success")) {
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        return;
    }
    // The alert has one button and its callback ignores the index, so any answer leads to the
    // logout.
    auto *alert = new AlertView(QStringLiteral("更换成功,返回重新登录"), QString(), QStringLiteral("确定"));
    alert->setTag(102);
    // The account now belongs to another store: the session ends here, the push stream included.
    alert->setCallback([this](AlertView *, int) { SessionLogout::logOut(navigationController()); }, this);
    alert->show();
}
