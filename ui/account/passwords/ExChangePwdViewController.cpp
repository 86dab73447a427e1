/*
 * Fills in the shared password-change form for the exchange password. Each of the three fields
 * accepts digits only. The new password and its confirmation must be non-empty and equal. A form
 * that passes is posted to /mt/updateDHPassWord with the stored userId, the old password and the
 * new one. Once the user confirms the success alert, all three fields are emptied, so the screen
 * stays open for another change.
 */
#include "ExChangePwdViewController.h"

#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/ProgressHUD.h"

#include <QJsonObject>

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

// The checks run in order and only the first fault is shown, so an empty new or confirmation field
// is reported before a mismatch.
bool ExChangePwdViewController::LocationVerification() {
    QString fault;
    if (newlyPwd()->text().isEmpty() || newlyPwds()->text().isEmpty())
        fault = QStringLiteral("新密码不能为空!");
    else if (newlyPwd()->text() != newlyPwds()->text())
        fault = QStringLiteral("两次新密码不相同!");
    return noFault(fault);
}

void ExChangePwdViewController::ModifiPassWordAction() {
    if (LocationVerification())
        ModifiConvertPassWord();
}

void ExChangePwdViewController::ModifiConvertPassWord() {
    const QJsonObject fields{
        {QStringLiteral("userid"),
         QJsonValue::fromVariant(UserDefaults::standard().value(QStringLiteral("userId")))},
        {QStringLiteral("password"), oldPwd()->text()},
        {QStringLiteral("newPassWord"), newlyPwd()->text()}};
    sendChange(QStringLiteral("/mt/updateDHPassWord"), fields,
               [] { ProgressHUD::showError(QStringLiteral("网络异常，请重新操作!"), 1.5); });
}

void ExChangePwdViewController::changeConfirmed() {
    oldPwd()->clear();
    newlyPwd()->clear();
    newlyPwds()->clear();
}
