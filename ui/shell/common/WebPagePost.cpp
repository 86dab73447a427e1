/*
 * Builds the POST that opens a back-end page in a web view. url joins the web base URL and the
 * path, and body encrypts each value and joins the pairs in the given order. request adds the
 * session's signing header and the form type.
 */
#include "WebPagePost.h"

#include "Utils.h"

#include "core/AppState.h"
#include "net/ParamCipher.h"
#include "platform/device/UserDefaults.h"

#include <QWebEngineHttpRequest>

QUrl WebPagePost::url() {
    return QUrl(QStringLiteral("%1%2").arg(AppState::instance().webBaseUrl, path()));
}

QByteArray WebPagePost::body(const Fields &fields) {
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs.append(name.toUtf8() + '=' + AES128ParmEncryptWithKey(value).toUtf8());
    return pairs.join('&');
}

QWebEngineHttpRequest WebPagePost::request(const Fields &fields) {
    QWebEngineHttpRequest request(url(), QWebEngineHttpRequest::Post);
    request.setHeader("signHeader", Utils::SignHeaderWithLoginSuccess().toUtf8());
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setPostData(body(fields));
    return request;
}

QString WebPagePost::userDefault(const QString &key) {
    return UserDefaults::standard().stringForKey(key);
}
