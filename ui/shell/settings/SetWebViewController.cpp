/*
 * Hosts a WebView that posts the user's fields to the back end's feedback page or contact page,
 * chosen by m_type. It shows a progress HUD while pages load. m_type must be set through the
 * "type" property before viewDidLoad, which reads it for both the title and the posted fields.
 * Every navigation passes through shouldStartLoad. That method sends the one "url:"-prefixed home
 * address to VersionCheck::openUpdateUrl instead of loading it.
 */
#include "SetWebViewController.h"

#include "ui/shell/common/VersionCheck.h"

#include "core/AppState.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/web/WebView.h"

#include <QVBoxLayout>

SetWebViewController::SetWebViewController(QWidget *parent)
    : ViewController(parent) {}

// Type 0 posts userId, the stored userType as "type", plat and path "feedback"; any other type
// drops "type" and asks for "contactus".
WebPagePost::Fields SetWebViewController::pageFields(int type) {
    const QString userId = WebPagePost::userDefault(QStringLiteral("userId"));
    if (type == 0)
        return {{QStringLiteral("userId"), userId},
                {QStringLiteral("type"), WebPagePost::userDefault(QStringLiteral("userType"))},
                {QStringLiteral("plat"), QStringLiteral("ios")},
                {QStringLiteral("path"), QStringLiteral("feedback")}};
    return {{QStringLiteral("userId"), userId},
            {QStringLiteral("plat"), QStringLiteral("ios")},
            {QStringLiteral("path"), QStringLiteral("contactus")}};
}

QString SetWebViewController::outsideAddress(const QUrl &requested) {
    // The match is exact. With base B, "url:B/" gives "B/" because mid(4) drops "url:", while
    // "url:B/x" or "B/" give an empty string and load normally.
    const QString home = AppState::instance().webBaseUrl + QLatin1Char('/');
    const QString address = requested.toString();
    if (address == QStringLiteral("url:") + home)
        return address.mid(4);
    return QString();
}

void SetWebViewController::viewDidLoad() {
    setTitle(m_type == 0 ? QStringLiteral("反馈") : QStringLiteral("联系我们"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    layout->addWidget(m_webView);
    // Navigation type and main-frame flag are ignored, so every request is checked, frames
    // included.
    m_webView->setNavigationHook(
        [this](const QUrl &url, QWebEnginePage::NavigationType, bool) { return shouldStartLoad(url); });
    connect(m_webView, &WebView::didStartLoad, this, [] { ProgressHUD::show(QStringLiteral("加载中...")); });
    connect(m_webView, &WebView::didFinishLoad, this, [] { ProgressHUD::dismiss(); });
    // Loaded last, after the hook and HUD connections exist, so the first request is also filtered
    // and shows the HUD.
    m_webView->loadRequest(WebPagePost::request(pageFields(m_type)));
}

void SetWebViewController::viewWillAppear(bool animated) {
    installStandardBackButton();
}

bool SetWebViewController::shouldStartLoad(const QUrl &url) {
    const QString outside = outsideAddress(url);
    if (outside.isEmpty())
        return true;
    VersionCheck::openUpdateUrl(outside);
    // The "url:" address itself is no page: loading it would hand it to the desktop's launcher.
    return false;
}
