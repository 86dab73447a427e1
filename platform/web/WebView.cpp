#include "WebView.h"

#include <QChildEvent>
#include <QKeyEvent>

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

bool WebView::isEditingText() const {
    // The page's widget takes text input exactly while an editable element of the page has the focus.
    const QWidget *pageWidget = focusProxy();
    return pageWidget && pageWidget->inputMethodQuery(Qt::ImEnabled).toBool();
}

bool WebView::event(QEvent *event) {
    // The browser puts the page's widget in as a child (again after its renderer was replaced).
    if (event->type() == QEvent::ChildAdded)
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    return QWebEngineView::event(event);
}

bool WebView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || watched != focusProxy() ||
        static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || isEditingText())
        return QWebEngineView::eventFilter(watched, event);
    // Kept from the page and left unaccepted, the key goes on to the parents, as the page's unhandled keys
    // do.
    event->ignore();
    return true;
}
