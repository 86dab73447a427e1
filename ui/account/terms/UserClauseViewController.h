#pragma once

#include "platform/screens/ViewController.h"

class WebView;

// The user terms ("用户条款"), a page bundled with the app. Opened over a registration form or pushed by the
// exchange centre; its back button returns to whichever screen opened it.
class UserClauseViewController : public ViewController {
    Q_OBJECT
public:
    explicit UserClauseViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void backButtonPressed() override;
    void UserClauseBackAction();

    WebView *webView() const { return m_webView; }

private:
    WebView *m_webView = nullptr;
};
