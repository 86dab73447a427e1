#include "ModifiPwdViewController.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/PasswordStore.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "ui/shell/JsonText.h"
#include "ui/shell/Utils.h"

#include <QJsonObject>
#include <QPushButton>

namespace {
constexpr int ChangedTag = 1;
}

ModifiPwdViewController::ModifiPwdViewController(QWidget *parent)
    : PasswordChangeViewController(parent) {}

PasswordChangeViewController::Texts ModifiPwdViewController::texts() const {
    return {QStringLiteral("修改密码"), QStringLiteral("原密码"), QStringLiteral("新密码"),
            QStringLiteral("确认新密码")};
}

void ModifiPwdViewController::configureFields() {
    // The passwords must hold letters, so the fields take any character, up to position 20.
    for (FilteredLineEdit *field : {oldPwd(), newlyPwd(), newlyPwds()})
        field->setRule(TextInputRule::limitedTo(20));
}

void ModifiPwdViewController::viewWillAppear(bool) {
    installStandardBackButton();
}

bool ModifiPwdViewController::LocationVerification() {
    const QString password = newlyPwd()->text();
    QString fault;
    if (oldPwd()->text().isEmpty() || password.isEmpty() || newlyPwds()->text().isEmpty())
        fault = QStringLiteral("密码不能为空!");
    else if (password != newlyPwds()->text())
        fault = QStringLiteral("两次新密码不相同!");
    else if (password.size() < 8 || password.size() > 20)
        fault = QStringLiteral("密码长度位于(8-20位)之间!");
    else if (!Utils::checkPassWorldInput(password))
        fault = QStringLiteral("密码必须同时包含数字和字母!");
    if (fault.isEmpty())
        return true;
    Utils::showAlertView(fault);
    return false;
}

void ModifiPwdViewController::ModifiPassWordAction() {
    if (!LocationVerification())
        return;
    ProgressHUD::show(QStringLiteral("正在修改..."));
    auto onError = [this](const NetworkError &) {
        submitBtn()->setEnabled(true);
        ProgressHUD::dismissWithError(QStringLiteral("网络异常超时,请重试!"), 1.0);
    };
    AppDelegate *delegate = AppDelegate::instance();
    BaseEngine *client = delegate ? delegate->baseEngine() : nullptr;
    if (!client) {
        onError(NetworkError{});
        return;
    }
    submitBtn()->setEnabled(false);
    const UserDefaults &defaults = UserDefaults::standard();
    const QJsonObject fields{
        {QStringLiteral("userid"), QJsonValue::fromVariant(defaults.value(QStringLiteral("userId")))},
        {QStringLiteral("type"), QJsonValue::fromVariant(defaults.value(QStringLiteral("userType")))},
        {QStringLiteral("rePassWord"), oldPwd()->text()},
        {QStringLiteral("passWord"), newlyPwd()->text()}};
    client->postEncrypted(
        QStringLiteral("/mt/updatePassWord"), fields, BaseEngine::SignVariant::LoginSuccess, this,
        [this](const QJsonValue &reply) { onReply(reply); }, onError);
}

void ModifiPwdViewController::onReply(const QJsonValue &value) {
    submitBtn()->setEnabled(true);
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        return;
    }
    // The remembered password is the old one now.
    PasswordStore::remove(QStringLiteral("savepassword"));
    auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("修改成功!"), QStringLiteral("确定"));
    alert->setTag(ChangedTag);
    alert->setCallback(
        [this](AlertView *, int) {
            if (NavigationController *navigation = navigationController())
                navigation->popToRootViewController(true);
        },
        this);
    alert->show();
}
