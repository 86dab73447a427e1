/*
 * Runs the update check that the login and settings screens share. send posts requestFields
 * through the application's engine under a busy HUD and hands the reply to the caller's callback,
 * which can read it with offeredUpdate. The address it yields goes to openUpdateUrl, and
 * quitApplication then leaves the app. Opening and quitting go through process-wide hooks held in
 * function-local statics. An empty hook means the system opener or the event loop's exit.
 */
#include "VersionCheck.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/overlays/ProgressHUD.h"

#include "core/AppState.h"
#include "core/LegacyNumber.h"
#include "platform/device/UserDefaults.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {

// Created on first call and shared by setOpenUrlHook and openUpdateUrl; it starts empty.
VersionCheck::OpenUrlHook &openUrlHook() {
    static VersionCheck::OpenUrlHook hook;
    return hook;
}

VersionCheck::QuitHook &quitHook() {
    static VersionCheck::QuitHook hook;
    return hook;
}

// A key the store lacks becomes an empty text, not null, so the request still carries the field.
QJsonValue sessionValue(const QString &key) {
    const QVariant value = UserDefaults::standard().value(key);
    return value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue(QString());
}

} // namespace

QString VersionCheck::versionText() {
    QString shortVersion = QCoreApplication::applicationVersion();
    if (shortVersion.isEmpty())
        shortVersion = QStringLiteral("1.0");
    // For example, version "2.3" with code 31 gives "2.3.31"; with no application version set the
    // short part is "1.0".
    return QStringLiteral("%1.%2").arg(shortVersion).arg(AppState::instance().appVersionCode);
}

QJsonObject VersionCheck::requestFields() {
    return QJsonObject{{QStringLiteral("plat"), QStringLiteral("ios")},
                       {QStringLiteral("id"), sessionValue(QStringLiteral("userId"))},
                       {QStringLiteral("type"), sessionValue(QStringLiteral("userType"))}};
}

void VersionCheck::send(QObject *context, const QString &formField,
                        std::function<void(const QJsonValue &)> onReply) {
    ProgressHUD::show(QStringLiteral("检测更新中..."));
    // A missing engine takes the failure path, so `onReply` never runs and the HUD still ends with
    // the error.
    auto onError = [](const NetworkError &) {
        ProgressHUD::dismissWithError(QStringLiteral("网络异常,请重试!"), 1.5);
    };
    BaseEngine *engine = AppDelegate::sharedEngine();
    if (!engine) {
        onError(NetworkError{});
        return;
    }
    engine->postEncrypted(
        path(), requestFields(), BaseEngine::SignVariant::LoginBefore, context,
        [onReply = std::move(onReply)](const QJsonValue &reply) {
            // Dismissed before `onReply`, so the callback may put up its own overlay.
            ProgressHUD::dismiss();
            onReply(reply);
        },
        onError, formField);
}

std::optional<QString> VersionCheck::offeredUpdate(const QJsonValue &reply) {
    const QJsonObject object = reply.toObject();
    if (object.value(QStringLiteral("result")).toString() != QLatin1String("success"))
        return std::nullopt;
    if (object.value(QStringLiteral("flag")).toString() != QLatin1String("y"))
        return std::nullopt;
    const int version = LegacyNumber::intValue(object.value(QStringLiteral("version")).toVariant());
    // An equal version is no update: code 31 with "version" 31 gives nothing.
    if (version <= AppState::instance().appVersionCode)
        return std::nullopt;
    // A missing "url" gives an empty text, which openUpdateUrl then refuses.
    return object.value(QStringLiteral("url")).toString();
}

bool VersionCheck::isOpenableAddress(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool VersionCheck::openUpdateUrl(const QString &address) {
    if (!isOpenableAddress(address)) {
        qWarning("version check: the offered address is not an http or https address; not opened");
        return false;
    }
    // Rebuilt from the same trimmed text, so the URL opened is exactly the one checked.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (openUrlHook())
        return openUrlHook()(url);
    return QDesktopServices::openUrl(url);
}

void VersionCheck::quitApplication(int status) {
    if (quitHook()) {
        quitHook()(status);
        return;
    }
    // This asks the event loop to stop; code after the call in the caller still runs.
    QCoreApplication::exit(status);
}

void VersionCheck::setOpenUrlHook(OpenUrlHook hook) {
    openUrlHook() = std::move(hook);
}

void VersionCheck::setQuitHook(QuitHook hook) {
    quitHook() = std::move(hook);
}
