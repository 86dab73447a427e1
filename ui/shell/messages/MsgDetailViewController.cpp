/*
 * Opens m_webUrl in a web view once the view loads, but only if the address passes
 * MsgListViewController's check. The busy HUD follows the load: it shows on start and is dismissed
 * on finish or failure. A failure also shows an error, and loadEnded is emitted after the HUD was
 * told.
 */
#include "MsgDetailViewController.h"

#include "MsgListViewController.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/web/WebView.h"

#include <QUrl>

MsgDetailViewController::MsgDetailViewController(QWidget *parent)
    : ViewController(parent) {}

MsgDetailViewController::~MsgDetailViewController() = default;

void MsgDetailViewController::viewDidLoad() {
    // Named as the link the user tapped in the message.
    setTitle(QStringLiteral("信息详情"));
    // The shared web view: the app's browser profile and its page cache, as every web page of the app.
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    // Fills the screen, and resizeEvent keeps it that way.
    m_webView->setGeometry(rect());
    connect(m_webView, &WebView::didStartLoad, this, &MsgDetailViewController::webViewDidStartLoad);
    connect(m_webView, &WebView::didFinishLoad, this, [this](bool ok) {
        if (ok)
            webViewDidFinishLoad();
        else
            didFailLoadWithError();
    });
    // webUrl is read only here, so it must be set before viewDidLoad; a refused address leaves the
    // page blank.
    if (MsgListViewController::isOpenableUrl(m_webUrl))
        m_webView->loadUrl(QUrl(m_webUrl));
    else
        qWarning("message page: only http and https addresses are opened");
}

void MsgDetailViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}

void MsgDetailViewController::viewWillAppear(bool animated) {
    installStandardBackButton();
}

void MsgDetailViewController::viewWillDisappear(bool animated) {
    // Leaving mid-load dismisses the HUD, so it does not stay over the next screen.
    ProgressHUD::dismiss();
}

void MsgDetailViewController::webViewDidStartLoad() {
    ProgressHUD::show(QStringLiteral("加载中..."));
}

void MsgDetailViewController::webViewDidFinishLoad() {
    ProgressHUD::dismiss();
    emit loadEnded(true);
}

void MsgDetailViewController::didFailLoadWithError() {
    ProgressHUD::dismiss();
    ProgressHUD::showError(QStringLiteral("加载错误!"), 1.5);
    emit loadEnded(false);
}
