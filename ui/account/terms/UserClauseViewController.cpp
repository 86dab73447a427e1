#include "UserClauseViewController.h"

#include "TermsWebPage.h"

#include "platform/screens/NavigationController.h"

#include <QVBoxLayout>
#include <QWebEngineView>

UserClauseViewController::UserClauseViewController(QWidget *parent)
    : ViewController(parent) {}

void UserClauseViewController::viewDidLoad() {
    setTitle(QStringLiteral("用户条款"));
    installStandardBackButton();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new QWebEngineView;
    m_webView->setObjectName(QStringLiteral("webView"));
    auto *page = new TermsWebPage(m_webView);
    page->setBackgroundColor(Qt::white);
    m_webView->setPage(page);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_webView);
    m_webView->load(TermsWebPage::documentUrl());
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
