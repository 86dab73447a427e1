/*
 * Gathers helper calls the screens share: sign headers, a plain alert, phone and password checks,
 * JSON parsing of reply text, the SMS-code countdown, the device model and the check for required
 * registration options. Most calls hand straight on to SignHeader, CountdownTimer, DeviceModel or
 * the engine. The network call shows the shared busy HUD and dismisses it in both outcomes before
 * any callback runs.
 */
#include "Utils.h"

#include "CountdownTimer.h"
#include "DeviceModel.h"

#include "app/AppDelegate.h"
#include "net/SignHeader.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"

#include <QAbstractButton>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Patterns built by wholeText are anchored, so hasMatch means the whole text matched.
bool matchesWhole(const QRegularExpression &expression, const QString &text) {
    return expression.match(text).hasMatch();
}

QRegularExpression wholeText(const QString &pattern) {
    // With anchoredPattern the pattern must cover the whole text, so a valid phone number inside
    // longer text fails.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

QJsonValue parseJson(const QString &text) {
    // A null string gives Undefined without logging, while an empty but non-null string reaches
    // fromJson, fails and is logged as a warning.
    if (text.isNull())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote()
            << QStringLiteral("json解析失败：%1 (offset %2)").arg(error.errorString()).arg(error.offset);
        return QJsonValue(QJsonValue::Undefined);
    }
    // Both public parsers share this path, so dictionaryWithJsonString can return an array and
    // MutableArrayWithJsonString an object; callers have to check the type.
    if (document.isArray())
        return document.array();
    return document.object();
}

} // namespace

QString Utils::SignHeaderWithLoginSuccess() {
    return SignHeader::withLoginSuccess();
}

QString Utils::SignHeaderWithLoginbefore() {
    return SignHeader::withLoginBefore();
}

void Utils::showAlertView(const QString &message) {
    auto *alert = new AlertView(QStringLiteral("提示"), message, QStringLiteral("确定"));
    alert->show();
}

bool Utils::checkPhoneNumInput(const QString &text) {
    // A number passes if any of the four patterns matches, and every pattern needs 11 digits
    // starting with 1: "13812345678" passes, and "12812345678" fails all four.
    static const QRegularExpression rules[] = {
        wholeText(QStringLiteral(R"(^1(3[0-9]|4[0-9]|5[0-9]|7[0-9]|8[0-9])\d{8}$)")),
        wholeText(QStringLiteral(R"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)")),
        wholeText(QStringLiteral(R"(^1(3[0-2]|5[256]|8[56])\d{8}$)")),
        wholeText(QStringLiteral(R"(^1((33|53|8[09])[0-9]|349)\d{7}$)")),
    };
    for (const QRegularExpression &rule : rules) {
        if (matchesWhole(rule, text))
            return true;
    }
    return false;
}

bool Utils::checkPassWorldInput(const QString &text) {
    // The password needs at least 8 characters, a digit and a Latin letter, and no newline:
    // "abcd1234" passes, but "abcdefgh" fails because it has no digit.
    static const QRegularExpression rule =
        wholeText(QStringLiteral("(?=^.{8,}$)(?=.*\\d)(?=.*[A-Za-z])(?!.*\n).*"));
    return matchesWhole(rule, text);
}

QJsonValue Utils::dictionaryWithJsonString(const QString &text) {
    return parseJson(text);
}

QJsonValue Utils::MutableArrayWithJsonString(const QString &text) {
    return parseJson(text);
}

void Utils::CustomTimes(int seconds, QLabel *codeLabel, QAbstractButton *codeButton) {
    // Without a button nothing happens, and the label is not touched either.
    if (!codeButton)
        return;
    // A countdown already running on this button is deleted first, so a second tap restarts the
    // count instead of leaving two timers writing the same label.
    delete CountdownTimer::runningOn(codeButton);
    auto *countdown = new CountdownTimer(seconds, codeLabel, codeButton);
    countdown->start();
}

QString Utils::getCurrentDeviceModel() {
    const QString identifier = DeviceModel::hardwareIdentifier();
    // The raw identifier and the resolved name are logged separately, so the log still shows which
    // identifier produced an unknown-model fallback.
    qInfo().noquote() << QStringLiteral("deviceString=%1").arg(identifier);
    const QString name = DeviceModel::nameForIdentifier(identifier);
    qInfo().noquote() << QStringLiteral("设备类型:%1").arg(name);
    return name;
}

int Utils::compareOneDay(const QDateTime &one, const QDateTime &another) {
    // Only calendar days in local time are compared and the clock time is ignored: 23:59 compared
    // with 00:01 of the next day gives -1.
    const QDate first = one.toLocalTime().date();
    const QDate second = another.toLocalTime().date();
    if (first > second)
        return 1;
    if (first < second)
        return -1;
    return 0;
}

void Utils::CheckRequiredOptions(QObject *context, BaseEngine::Completion completion,
                                 BaseEngine::ErrorHandler error) {
    // Uses the app's shared engine; if that engine is null, the overload below reports an error
    // instead.
    CheckRequiredOptions(AppDelegate::sharedEngine(), context, std::move(completion), std::move(error));
}

void Utils::CheckRequiredOptions(BaseEngine *engine, QObject *context, BaseEngine::Completion completion,
                                 BaseEngine::ErrorHandler error) {
    // QPointer tracks whether the context object still exists; with a null context, the callbacks
    // are always delivered.
    QPointer<QObject> caller(context);
    const bool bound = context != nullptr;
    auto callerAlive = [caller, bound] { return !bound || caller; };
    if (!engine) {
        // A missing engine is reported as a Local error at once, before any HUD is shown.
        if (error)
            error(NetworkError{NetworkError::Kind::Local, 0, QStringLiteral("no engine")});
        return;
    }
    ProgressHUD::showNonBlocking(QStringLiteral("加载中..."));
    // Bound to the engine so that the HUD goes away even when the asking screen has gone.
    engine->postSomethingTo(
        QStringLiteral("primaryRigisterController/checkRequiredOptions"), {}, engine,
        [completion, callerAlive](const QJsonValue &reply) {
            // The HUD goes before the callback runs, so anything the callback shows is not
            // dismissed by this call.
            ProgressHUD::dismiss();
            if (completion && callerAlive())
                completion(reply);
        },
        [error, callerAlive](const NetworkError &failure) {
            ProgressHUD::dismiss();
            if (error && callerAlive())
                error(failure);
        },
        BaseEngine::ReplyForm::Json);
}
