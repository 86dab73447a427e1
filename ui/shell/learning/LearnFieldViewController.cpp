/*
 * Shows the back end's learning pages in a WebView and decides what Back does from the last
 * main-frame address. The start page is a POST built from user defaults. The navigation hook
 * records each main-frame address, and separately the latest list page; LearnFieldBackAction reads
 * both to choose between reloading the list, reloading the start page, or leaving the screen.
 * Every load shows the progress HUD until it finishes, and a successful load turns off text
 * selection and the touch callout by script.
 */
#include "LearnFieldViewController.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/web/CustomURLCache.h"
#include "platform/web/WebView.h"

#include <QVBoxLayout>
#include <QWebEngineHistory>

namespace {

// Cuts the query so a page is recognised by its path alone. Example: "x/getListPageForM?page=2"
// gives "x/getListPageForM"; an address without "?" comes back whole.
QString beforeQuery(const QString &address) {
    return address.section(QLatin1Char('?'), 0, 0);
}

} // namespace

LearnFieldViewController::LearnFieldViewController(QWidget *parent)
    : ViewController(parent) {}

LearnFieldViewController::~LearnFieldViewController() = default;

WebPagePost::Fields LearnFieldViewController::startPageFields() {
    return {{QStringLiteral("type"), WebPagePost::userDefault(QStringLiteral("type"))},
            {QStringLiteral("usertype"), WebPagePost::userDefault(QStringLiteral("userType"))},
            {QStringLiteral("path"), QStringLiteral("learning")}};
}

bool LearnFieldViewController::isListPage(const QString &address) {
    return beforeQuery(address).endsWith(QLatin1String("getListPageForM"));
}

bool LearnFieldViewController::isDetailPage(const QString &address) {
    return beforeQuery(address).endsWith(QLatin1String("queryObjectForM.json"));
}

void LearnFieldViewController::viewDidLoad() {
    setTitle(QStringLiteral("学习园地"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    layout->addWidget(m_webView);

    // Only main-frame navigations are recorded, so frames inside a page do not change the
    // remembered addresses. The address is recorded before the load, so a navigation that later
    // fails still counts as the latest.
    m_webView->setNavigationHook([this](const QUrl &url, QWebEnginePage::NavigationType, bool isMainFrame) {
        if (isMainFrame) {
            m_latestAddress = url.toString(QUrl::FullyEncoded);
            if (isListPage(m_latestAddress))
                m_latestListPage = m_latestAddress;
        }
        // Returning true lets every navigation go ahead; the hook only observes.
        return true;
    });
    connect(m_webView, &WebView::didStartLoad, this, &LearnFieldViewController::webViewDidStartLoad);
    connect(m_webView, &WebView::didFinishLoad, this, &LearnFieldViewController::webViewDidFinishLoad);
    loadStartPage();
}

void LearnFieldViewController::viewWillAppear(bool animated) {
    installStandardBackButton();
}

void LearnFieldViewController::viewWillDisappear(bool animated) {
    ProgressHUD::dismiss();
}

void LearnFieldViewController::loadStartPage() {
    m_webView->loadRequest(WebPagePost::request(startPageFields()));
}

void LearnFieldViewController::webViewDidStartLoad() {
    ProgressHUD::show(QStringLiteral("加载中..."));
}

void LearnFieldViewController::webViewDidFinishLoad(bool ok) {
    ProgressHUD::dismiss();
    if (!ok)
        return;
    m_webView->stringByEvaluatingJavaScript(
        QStringLiteral("document.documentElement.style.webkitUserSelect='none';"));
    m_webView->stringByEvaluatingJavaScript(
        QStringLiteral("document.documentElement.style.webkitTouchCallout='none';"));
}

void LearnFieldViewController::LearnFieldBackAction() {
    // With an empty history, Back always leaves the screen, whatever kind of page is showing.
    const bool canGoBack = m_webView && m_webView->history()->canGoBack();
    if (canGoBack && isDetailPage(m_latestAddress) && !m_latestListPage.isEmpty()) {
        // The remembered list address is loaded as a new navigation; the hook then records it as
        // the latest address, so a second Back reaches the start page.
        m_webView->loadUrl(QUrl(m_latestListPage));
        return;
    }
    if (canGoBack && isListPage(m_latestAddress)) {
        loadStartPage();
        return;
    }
    // The start page, a page of another kind, or a detail page reached without a list page.
    ViewController::backButtonPressed();
}

void LearnFieldViewController::didReceiveMemoryWarning() {
    // shared() is null until WebPageCache::install has run; then nothing is emptied.
    if (CustomURLCache *cache = CustomURLCache::shared())
        cache->removeAllCachedResponses();
}
