/*
 * Fills in the shared password-change form for the login password. The fields take up to 20
 * characters of any kind. A submission needs all three fields filled, the two new entries equal, a
 * length of 8 to 20, and approval from Utils::checkPassWorldInput. The request goes to
 * /mt/updatePassWord with the stored userId and userType. On success the remembered login password
 * is removed, and confirming the alert pops back to the navigation root.
 */
#include "ModifiPwdViewController.h"

#include "platform/device/PasswordStore.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "ui/shell/common/Utils.h"

#include <QJsonObject>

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

// Faults are checked in a fixed order and only the first is shown. For example, two equal
// 6-character entries pass the emptiness and match checks and then fail on length.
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
    return noFault(fault);
}

void ModifiPwdViewController::ModifiPassWordAction() {
    if (!LocationVerification())
        return;
    // The old password travels as rePassWord and the new one as passWord, which differs from the
    // keys the exchange-password request uses.
    const UserDefaults &defaults = UserDefaults::standard();
    const QJsonObject fields{
        {QStringLiteral("userid"), QJsonValue::fromVariant(defaults.value(QStringLiteral("userId")))},
        {QStringLiteral("type"), QJsonValue::fromVariant(defaults.value(QStringLiteral("userType")))},
        {QStringLiteral("rePassWord"), oldPwd()->text()},
        {QStringLiteral("passWord"), newlyPwd()->text()}};
    sendChange(QStringLiteral("/mt/updatePassWord"), fields,
               [] { ProgressHUD::dismissWithError(QStringLiteral("网络异常超时,请重试!"), 1.0); });
}

void ModifiPwdViewController::changeAccepted() {
    // The remembered password is the old one now.
    PasswordStore::remove(QStringLiteral("savepassword"));
}

void ModifiPwdViewController::changeConfirmed() {
    if (NavigationController *navigation = navigationController())
        navigation->popToRootViewController(true);
}
