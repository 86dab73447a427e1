#include "WebView.h"

WebView::WebView(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new WebPage(this)) {
    setPage(m_page);
    connect(m_page, &WebPage::didStartLoad, this, &WebView::didStartLoad);
    connect(m_page, &WebPage::didFinishLoad, this, &WebView::didFinishLoad);
}

void WebView::stringByEvaluatingJavaScript(const QString &script) {
    m_page->runJavaScript(script);
}
