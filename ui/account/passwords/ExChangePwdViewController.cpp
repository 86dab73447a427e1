#include "ExChangePwdViewController.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/shell/JsonText.h"
#include "ui/shell/Utils.h"

#include <QJsonObject>
#include <QPushButton>

namespace {
constexpr int ChangedTag = 1;
}

ExChangePwdViewController::ExChangePwdViewController(QWidget *parent)
    : PasswordChangeViewController(parent) {}

PasswordChangeViewController::Texts ExChangePwdViewController::texts() const {
    return {QStringLiteral("修改兑换密码"), QStringLiteral("原兑换密码"), QStringLiteral("新兑换密码"),
            QStringLiteral("确认新密码")};
}

void ExChangePwdViewController::configureFields() {
    for (FilteredLineEdit *field : {oldPwd(), newlyPwd(), newlyPwds()})
        field->setRule(TextInputRule::digits(6));
}

void ExChangePwdViewController::viewDidLoad() {
    PasswordChangeViewController::viewDidLoad();
    installStandardBackButton();
}

bool ExChangePwdViewController::LocationVerification() {
    QString fault;
    if (newlyPwd()->text().isEmpty() || newlyPwds()->text().isEmpty())
        fault = QStringLiteral("新密码不能为空!");
    else if (newlyPwd()->text() != newlyPwds()->text())
        fault = QStringLiteral("两次新密码不相同!");
    if (fault.isEmpty())
        return true;
    Utils::showAlertView(fault);
    return false;
}

void ExChangePwdViewController::ModifiPassWordAction() {
    if (LocationVerification())
        ModifiConvertPassWord();
}

void ExChangePwdViewController::ModifiConvertPassWord() {
    ProgressHUD::show(QStringLiteral("正在修改..."));
    auto onError = [this](const NetworkError &) {
        submitBtn()->setEnabled(true);
        ProgressHUD::showError(QStringLiteral("网络异常，请重新操作!"), 1.5);
    };
    AppDelegate *delegate = AppDelegate::instance();
    BaseEngine *client = delegate ? delegate->baseEngine() : nullptr;
    if (!client) {
        onError(NetworkError{});
        return;
    }
    submitBtn()->setEnabled(false);
    const QJsonObject fields{
        {QStringLiteral("userid"),
         QJsonValue::fromVariant(UserDefaults::standard().value(QStringLiteral("userId")))},
        {QStringLiteral("password"), oldPwd()->text()},
        {QStringLiteral("newPassWord"), newlyPwd()->text()}};
    client->postEncrypted(
        QStringLiteral("/mt/updateDHPassWord"), fields, BaseEngine::SignVariant::LoginSuccess, this,
        [this](const QJsonValue &reply) { onReply(reply); }, onError);
}

void ExChangePwdViewController::onReply(const QJsonValue &value) {
    submitBtn()->setEnabled(true);
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        return;
    }
    auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("修改成功!"), QStringLiteral("确定"));
    alert->setTag(ChangedTag);
    alert->setCallback(
        [this](AlertView *, int) {
            oldPwd()->clear();
            newlyPwd()->clear();
            newlyPwds()->clear();
        },
        this);
    alert->show();
}
