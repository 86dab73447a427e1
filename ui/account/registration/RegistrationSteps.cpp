/*
 * Carries out the steps that all registration forms share, as static helpers that take the form as
 * the context for replies. Each network step goes through the shared engine's postEncrypted with
 * the pre-login signing. When no engine exists, a step runs its own error handler at once, so the
 * form sees the same outcome as a failed request. A registration runs registerAccount, whose
 * success callback the form uses to call Login. Login ends in closeRegistration, either at once
 * with a message or after the success alert posts the auto-login hand-over.
 */
#include "RegistrationSteps.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/device/NotificationCenter.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ViewController.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSysInfo>

BaseEngine *RegistrationSteps::engine() {
    return AppDelegate::sharedEngine();
}

QJsonObject RegistrationSteps::deviceFields() {
    return QJsonObject{
        {QStringLiteral("registerSysVersion"), QSysInfo::productVersion()},
        {QStringLiteral("registerDeviceType"), Utils::getCurrentDeviceModel()},
        {QStringLiteral("registerMobileVersion"), QSysInfo::productType()},
    };
}

// An empty phone shows the caller's alert before the format check, so an empty field never gets
// the wrong-number message. Only a phone that passes both checks starts the 59 countdown on the
// label and button and returns true, and the caller sends the code request only then.
bool RegistrationSteps::startCodeCountdown(const QString &phone, QLabel *codeLabel,
                                           QAbstractButton *codeButton, const QString &emptyAlert) {
    if (phone.isEmpty()) {
        Utils::showAlertView(emptyAlert);
        return false;
    }
    if (!Utils::checkPhoneNumInput(phone)) {
        Utils::showAlertView(QStringLiteral("手机号不正确!"));
        return false;
    }
    Utils::CustomTimes(59, codeLabel, codeButton);
    return true;
}

void RegistrationSteps::GetCodeFromServices(ViewController *form, const QString &phone) {
    // A network failure only alerts; the countdown started by startCodeCountdown keeps running.
    auto onError = [](const NetworkError &) {
        Utils::showAlertView(QStringLiteral("网络不稳定，请重新获取!"));
    };
    BaseEngine *client = engine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/smsCode"), QJsonObject{{QStringLiteral("phone"), phone}},
        BaseEngine::SignVariant::LoginBefore, form,
        [](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            // Any result other than "success", a missing one included, shows the reply's msg; a
            // success shows nothing.
            if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success"))
                Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        },
        onError);
}

// The checks run in a fixed order and the first failure wins. For example, "abc" and "abd" report
// the mismatch before the length, while "abc" typed twice reports the 8-20 length. Length is
// counted in QString units, so lengths of exactly 8 and 20 both pass.
QString RegistrationSteps::passwordFault(const QString &password, const QString &confirmation) {
    if (password.isEmpty())
        return QStringLiteral("请输入密码!");
    if (confirmation.isEmpty())
        return QStringLiteral("请输入确认密码!");
    if (password != confirmation)
        return QStringLiteral("两次密码不相同!");
    if (password.size() < 8 || password.size() > 20)
        return QStringLiteral("密码长度位于(8-20位)之间!");
    if (!Utils::checkPassWorldInput(password))
        return QStringLiteral("密码必须同时包含数字和字母!");
    return {};
}

void RegistrationSteps::registerAccount(ViewController *form, QAbstractButton *submit, const QString &path,
                                        const QJsonObject &body, std::function<void()> registered) {
    ProgressHUD::show(QStringLiteral("正在注册..."));
    // The HUD is shared: a concurrent reply may dismiss it, so the button itself stays off meanwhile.
    FormRows::setBusy(submit, true);
    // A failure makes the button usable again and turns the HUD into an error message.
    auto onError = [submit](const NetworkError &) {
        FormRows::setBusy(submit, false);
        ProgressHUD::showError(QStringLiteral("网络超时,注册失败,请重试!"), 2);
    };
    BaseEngine *client = engine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // The callbacks run only while the form, and so its button, exists.
    client->postEncrypted(
        path, body, BaseEngine::SignVariant::LoginBefore, BaseEngine::Effect::Changes, form,
        [submit, registered](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            if (JsonText::text(reply.value(QStringLiteral("result"))) == QLatin1String("success")) {
                registered();
                return;
            }
            FormRows::setBusy(submit, false);
            ProgressHUD::dismiss();
            Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        },
        onError);
}

void RegistrationSteps::Login(ViewController *form, const QString &phone, const QString &password,
                              const QString &successTitle) {
    const QJsonObject userDic{{QStringLiteral("userName"), phone}, {QStringLiteral("passWord"), password}};
    // If the form is gone by the time a reply arrives, the guard is null; closeRegistration with a
    // null form then only shows its message.
    QPointer<ViewController> guard(form);
    // A failed login after a successful registration still closes the stack and asks the user to
    // log in by hand.
    auto onError = [guard](const NetworkError &) {
        ProgressHUD::dismiss();
        if (guard)
            closeRegistration(guard, true, QStringLiteral("注册成功,请登录!"));
    };
    BaseEngine *client = engine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/mobileLogin"), userDic, BaseEngine::SignVariant::LoginBefore, form,
        [guard, phone, password, successTitle](const QJsonValue &value) {
            ProgressHUD::dismiss();
            const QJsonObject reply = value.toObject();
            const QString result = JsonText::text(reply.value(QStringLiteral("result")));
            // A "fail" result joins the server's msg and "请重新登录!" with a comma. Any other result
            // that is not "success" gets the fixed message that registration succeeded and the
            // user should log in.
            if (result == QLatin1String("fail")) {
                closeRegistration(
                    guard, true,
                    QStringLiteral("%1,%2").arg(JsonText::text(reply.value(QStringLiteral("msg"))),
                                                QStringLiteral("请重新登录!")));
                return;
            }
            if (result != QLatin1String("success")) {
                closeRegistration(guard, true, QStringLiteral("注册成功,请登录!"));
                return;
            }
            // The alert callback keeps the reply and hands it over as "autodata", with the phone
            // under "autoname" and the password under "autopwd". After posting "autoLogin" it
            // closes the stack without animation and without a message.
            auto *alert = new AlertView(successTitle, QString(), QString(), {QStringLiteral("确定")});
            alert->setTag(101);
            alert->setCallback(
                [guard, phone, password, reply](AlertView *, int) {
                    const QJsonObject handOver{{QStringLiteral("autoname"), phone},
                                               {QStringLiteral("autopwd"), password},
                                               {QStringLiteral("autodata"), reply}};
                    NotificationCenter::defaultCenter().post(QStringLiteral("autoLogin"), handOver);
                    closeRegistration(guard, false);
                },
                guard);
            alert->show();
        },
        onError);
}

void RegistrationSteps::confirmBack(ViewController *form) {
    auto *alert = new AlertView(QStringLiteral("确定返回吗?"), QString(), QStringLiteral("取消"),
                                {QStringLiteral("确定")});
    alert->setTag(102);
    QPointer<ViewController> guard(form);
    alert->setCallback(
        [guard](AlertView *, int index) {
            // Only answer index 1 pops, and only while the form still exists and sits in a
            // navigation stack; any other answer just closes the alert.
            if (index == 1 && guard && guard->navigationController())
                guard->navigationController()->popViewController(true);
        },
        form);
    alert->show();
}

void RegistrationSteps::closeRegistration(ViewController *form, bool animated, const QString &message) {
    auto showMessage = [message] {
        if (!message.isEmpty())
            Utils::showAlertView(message);
    };
    // A null form, or one whose stack was not presented, cannot be dismissed, so the message, if
    // any, shows at once. Otherwise the message waits for the dismissal and is shown from its
    // completion callback.
    NavigationController *stack = form ? form->navigationController() : nullptr;
    if (!stack || !stack->presentingController()) {
        showMessage();
        return;
    }
    stack->dismissViewController(animated, showMessage);
}
