#include "UserClauseViewController.h"

#include "TermsDocument.h"

#include "platform/screens/NavigationController.h"
#include "platform/web/WebView.h"

#include <QVBoxLayout>

UserClauseViewController::UserClauseViewController(QWidget *parent)
    : ViewController(parent) {}

void UserClauseViewController::viewDidLoad() {
    setTitle(QStringLiteral("用户条款"));
    installStandardBackButton();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new WebView;
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->webPage()->setBackgroundColor(Qt::white);
    m_webView->setNavigationHook(
        [](const QUrl &url, QWebEnginePage::NavigationType, bool) { return TermsDocument::isAllowed(url); });
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_webView);
    m_webView->loadUrl(TermsDocument::url());
}

void UserClauseViewController::backButtonPressed() {
    UserClauseBackAction();
}

void UserClauseViewController::UserClauseBackAction() {
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // Presented in a stack of its own: close that stack. Pushed onto another stack: pop, and leave the
    // stack (which may itself be presented, as the registration stack is) where it is.
    if (navigation->presentingController() && navigation->viewControllers().value(0) == this)
        navigation->dismissViewController(true);
    else
        navigation->popViewController(true);
}
