#pragma once

#include "platform/web/WebPage.h"

#include <QWebEngineHttpRequest>
#include <QWebEngineView>

// A web view of the shared profile whose page is a WebPage: the screen decides on every navigation request
// through the hook, page GETs may be answered from the shared web page cache. Esc goes on to the screen, as
// every key the page leaves does, except while a text field of the page is being edited (the browser would
// otherwise keep it, and Esc would not go back from a page that has the focus).
class WebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);

    WebPage *webPage() const { return m_page; }
    void setNavigationHook(WebPage::NavigationHook hook) { m_page->setNavigationHook(std::move(hook)); }

    void loadRequest(const QWebEngineHttpRequest &request) { m_page->loadRequest(request); }
    void loadUrl(const QUrl &url) { m_page->loadUrl(url); }
    void stringByEvaluatingJavaScript(const QString &script);

    // Whether a text field of the page has the keys now.
    bool isEditingText() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // WebPage::didStartLoad and didFinishLoad of the view's page.
    void didStartLoad();
    void didFinishLoad(bool ok);

private:
    WebPage *m_page;
};
