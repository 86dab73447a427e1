#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class BaseEngine;
class QAbstractButton;
class QLabel;
class ViewController;

// The steps every registration form takes alike: the SMS code, the password checks, the device fields of the
// registration body, the login right after a successful registration with the hand-over to the login screen,
// leaving the form after a confirmation, and closing the registration stack. Replies and alert answers reach
// a form only while it exists.
class RegistrationSteps {
public:
    static BaseEngine *engine();

    // "registerSysVersion", "registerDeviceType" and "registerMobileVersion".
    static QJsonObject deviceFields();

    // The checks of the code button: no phone shows emptyAlert, a phone that is no mobile number
    // "手机号不正确!"; a good phone starts the 59-second countdown on the button. True when the code may be
    // asked for.
    static bool startCodeCountdown(const QString &phone, QLabel *codeLabel, QAbstractButton *codeButton,
                                   const QString &emptyAlert = QStringLiteral("请输入手机号!"));

    // "/mt/smsCode" for the phone; a refusal shows the back end's "msg", a failure "网络不稳定，请重新获取!".
    static void GetCodeFromServices(ViewController *form, const QString &phone);

    // The first fault of a new password and its confirmation, or no text when there is none.
    static QString passwordFault(const QString &password, const QString &confirmation);

    // Sends the registration to path with "正在注册..." showing and the submit button off until the answer.
    // A "success" calls registered; a refusal shows the back end's "msg" and a failure
    // "网络超时,注册失败,请重试!", both with the button usable again.
    static void registerAccount(ViewController *form, QAbstractButton *submit, const QString &path,
                                const QJsonObject &body, std::function<void()> registered);

    // Logs the new account in ("/mt/mobileLogin"). A "success" keeps the reply and asks, with an alert
    // titled successTitle, to go on: its button posts "autoLogin" and closes the registration stack. Any
    // other outcome closes the stack and asks the user to log in by hand. The busy HUD is dismissed.
    static void Login(ViewController *form, const QString &phone, const QString &password,
                      const QString &successTitle);

    // The confirmation "确定返回吗?"; "确定" pops the form.
    static void confirmBack(ViewController *form);

    // Dismisses the presented registration stack that holds the form; the message (when given) is shown as
    // the one-button alert once the stack has gone.
    static void closeRegistration(ViewController *form, bool animated, const QString &message = {});
};
