#pragma once

#include "platform/web/WebPage.h"

#include <QWebEngineHttpRequest>
#include <QWebEngineView>

// A web view of the shared profile whose page is a WebPage: the screen decides on every navigation request
// through the hook, page GETs may be answered from the shared web page cache.
class WebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);

    WebPage *webPage() const { return m_page; }
    void setNavigationHook(WebPage::NavigationHook hook) { m_page->setNavigationHook(std::move(hook)); }

    void loadRequest(const QWebEngineHttpRequest &request) { m_page->loadRequest(request); }
    void loadUrl(const QUrl &url) { m_page->loadUrl(url); }
    void stringByEvaluatingJavaScript(const QString &script);

signals:
    // WebPage::didStartLoad and didFinishLoad of the view's page.
    void didStartLoad();
    void didFinishLoad(bool ok);

private:
    WebPage *m_page;
};
