#pragma once

#include "ui/shell/common/WebPagePost.h"

#include "platform/screens/ViewController.h"

class WebView;

// The feedback (type 0) or contact (any other type) page of the back end.
class SetWebViewController : public ViewController {
    Q_OBJECT
    Q_PROPERTY(int type READ type WRITE setType)
public:
    explicit SetWebViewController(QWidget *parent = nullptr);

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    static WebPagePost::Fields pageFields(int type);
    // "url:" followed by the back end's home address: the address to open outside the app, else empty.
    static QString outsideAddress(const QUrl &requested);

    WebView *webView() const { return m_webView; }

private:
    bool shouldStartLoad(const QUrl &url);

    int m_type = 0;
    WebView *m_webView = nullptr;
};
