#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

// What the login screen and the settings screens share of the version check ("/mt/updateBySet"): the request
// fields, the reading of the reply, opening the offered address and leaving the app.
class VersionCheck {
public:
    static QString path() { return QStringLiteral("/mt/updateBySet"); }

    // "<short version>.<build>" for the version labels, e.g. "1.0.31".
    static QString versionText();

    // "plat" "ios", "id" the session's "userId", "type" the session's "userType"; a key the session lacks is
    // sent as an empty text.
    static QJsonObject requestFields();

    // Sends the check through the application's engine with the busy HUD "检测更新中...", the fields in the
    // envelope field `formField` ("parm", or "param" on the person settings screen) and the header made
    // before login. A reply dismisses the HUD and goes to `onReply`; a failure shows "网络异常,请重试!"
    // for 1.5 s. Nothing runs once `context` is gone.
    static void send(QObject *context, const QString &formField,
                     std::function<void(const QJsonValue &)> onReply);

    // The address of a newer version when the reply offers one: "result" "success", "flag" "y" and a
    // "version" whose integer value is above the app version code.
    static std::optional<QString> offeredUpdate(const QJsonValue &reply);

    // Opens the address with the system, only when it is an http or https address with a host.
    static bool openUpdateUrl(const QString &address);
    static bool isOpenableAddress(const QString &address);

    // Ends the process with the status (tests replace the hook).
    static void quitApplication(int status);

    using OpenUrlHook = std::function<bool(const QUrl &url)>;
    using QuitHook = std::function<void(int status)>;
    static void setOpenUrlHook(OpenUrlHook hook); // empty: QDesktopServices::openUrl
    static void setQuitHook(QuitHook hook);       // empty: the application's event loop exits with the status
};
