#pragma once

#include "net/BaseEngine.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

class QAbstractButton;
class QLabel;
class QObject;

// Class-level helpers shared by the screens of every part of the client.
class Utils {
public:
    // The signing header for requests made with a session, and before or outside one.
    static QString SignHeaderWithLoginSuccess();
    static QString SignHeaderWithLoginbefore();

    // The standard one-button alert: title "提示", the message, button "确定".
    static void showAlertView(const QString &message);

    static bool checkPhoneNumInput(const QString &text);
    static bool checkPassWorldInput(const QString &text);

    // The JSON value (object or list, unchecked) of the text; undefined for no text or text that is not
    // JSON (the latter logged).
    static QJsonValue dictionaryWithJsonString(const QString &text);
    static QJsonValue MutableArrayWithJsonString(const QString &text);

    // The SMS-code countdown: "59秒后重新获取" down to "1秒后重新获取" with the button unusable, then
    // "重新获取验证码" and the button usable again. The countdown lives with the button: when the screen
    // goes, it stops.
    static void CustomTimes(int seconds, QLabel *codeLabel, QAbstractButton *codeButton);

    static QString getCurrentDeviceModel();

    // 1 when `one` lies on a later calendar day (local time) than `another`, -1 on an earlier day, 0 on the
    // same day.
    static int compareOneDay(const QDateTime &one, const QDateTime &another);

    // Asks the back end which registration fields are required, with the non-blocking busy HUD, through the
    // application's engine. The callbacks run only while `context` exists; the HUD is dismissed either way.
    static void CheckRequiredOptions(QObject *context, BaseEngine::Completion completion,
                                     BaseEngine::ErrorHandler error);
    static void CheckRequiredOptions(BaseEngine *engine, QObject *context, BaseEngine::Completion completion,
                                     BaseEngine::ErrorHandler error);
};
