/*
 * Logs in synchronously: it posts the phone and password to the login endpoint and runs a local
 * event loop until the reply, an error or the timeout quits it. On a success result the reply's
 * session keys are saved as the login screen saves them, and the phone is stored under
 * saveusername.
 */
#include "DemoSession.h"

#include "net/BaseEngine.h"
#include "platform/device/UserDefaults.h"
#include "ui/shell/login/LoginViewController.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

bool DemoSession::logIn(BaseEngine *engine, const QString &phone, const QString &password, int timeoutMs) {
    QEventLoop loop;
    bool loggedIn = false;
    const QJsonObject fields{{QStringLiteral("userName"), phone}, {QStringLiteral("passWord"), password}};
    engine->postEncrypted(
        QStringLiteral("/mt/mobileLogin"), fields, BaseEngine::SignVariant::LoginBefore, &loop,
        [&](const QJsonValue &reply) {
            const QJsonObject object = reply.toObject();
            // Any result other than success, or a reply that is not an object, leaves loggedIn
            // false.
            loggedIn = object.value(QStringLiteral("result")).toString() == QLatin1String("success");
            if (loggedIn) {
                LoginViewController::SaveSessionKeys(object);
                UserDefaults::standard().setValue(QStringLiteral("saveusername"), phone);
            }
            loop.quit();
        },
        [&](const NetworkError &) { loop.quit(); });
    // The timer is tied to the loop, so whichever of reply, error or timeout comes first ends the
    // wait.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return loggedIn;
}
