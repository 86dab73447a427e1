/*
 * Fetches a page through a network manager whose cookie jar mirrors the browser profile's cookie
 * store, sends the profile's user agent and caps the body through CappedReply. Binding to a
 * profile copies its user agent and keeps the jar in step through the store's added and removed
 * signals. Each fetch reads the status, MIME type, charset and body from the finished reply and
 * reports at most one error to the callback.
 */
#include "WebPageFetcher.h"

#include "CustomURLCache.h"
#include "WebProfile.h"

#include "core/CappedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

class WebPageFetcher::CookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
};

WebPageFetcher::WebPageFetcher(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_jar(new CookieJar(this)) {
    m_manager->setCookieJar(m_jar);
    // The fetcher is the context, so a binding queued before the shared profile exists is skipped
    // if the fetcher is gone by then.
    WebProfile::whenCreated(this, [this](QWebEngineProfile *profile) { bind(profile); });
}

WebPageFetcher::WebPageFetcher(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_jar(new CookieJar(this)) {
    m_manager->setCookieJar(m_jar);
    // With no profile the jar stays empty and no user agent is sent (see fetch).
    if (profile)
        bind(profile);
}

WebPageFetcher::~WebPageFetcher() = default;

void WebPageFetcher::bind(QWebEngineProfile *profile) {
    m_userAgent = profile->httpUserAgent();
    QWebEngineCookieStore *store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie &cookie) { m_jar->insertCookie(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie &cookie) { m_jar->deleteCookie(cookie); });
    // Asks the store to load its cookies, which arrive through cookieAdded, so cookies stored
    // before binding also reach the jar.
    store->loadAllCookies();
}

void WebPageFetcher::fetch(const QUrl &url, Done done) {
    QNetworkRequest request(url);
    // The body is kept under this address: it must be this origin's page.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    CappedReply::Limits limits;
    limits.maxBytes = CustomURLCache::MaxPageBytes;
    CappedReply *body = CappedReply::get(m_manager, request, limits);
    QNetworkReply *reply = body->reply();
    connect(reply, &QNetworkReply::finished, this, [reply, body, done = std::move(done)] {
        reply->deleteLater();
        PageFetchResult result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.hasResponse = status.isValid();
        result.statusCode = status.toInt();
        const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        // For "text/html; charset="UTF-8"" the MIME type is "text/html" and the encoding is
        // "utf-8"; mid(8) skips "charset=", and a later charset parameter overrides an earlier
        // one.
        const QStringList parts = contentType.split(QLatin1Char(';'));
        result.mimeType = parts.value(0).trimmed();
        for (const QString &part : parts.mid(1)) {
            const QString parameter = part.trimmed();
            if (parameter.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
                result.textEncodingName = parameter.mid(8).remove(QLatin1Char('"')).toLower();
        }
        result.data = body->takeBody();
        // The body is kept even on error. The cap's own conditions are checked first, so the
        // reply's error string is used only when none of them holds.
        if (body->isTooLarge())
            result.errorString = QStringLiteral("the page is larger than %1 bytes").arg(body->maxBytes());
        else if (body->isPastDeadline())
            result.errorString = QStringLiteral("the page took longer than the deadline");
        else if (body->isUndecodable())
            result.errorString = QStringLiteral("the page's encoding cannot be read");
        else if (body->isCutShort())
            result.errorString = QStringLiteral("the page's compressed body was cut short");
        else if (reply->error() != QNetworkReply::NoError)
            result.errorString = reply->errorString();
        done(result);
    });
}
