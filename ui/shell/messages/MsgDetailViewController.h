#pragma once

#include "platform/screens/ViewController.h"

#include <QString>

class WebView;

// The page a message links to, in a web view, with the busy HUD while it loads.
class MsgDetailViewController : public ViewController {
    Q_OBJECT
    // Set before the page opens; only an http or https address is loaded.
    Q_PROPERTY(QString webUrl READ webUrl WRITE setWebUrl)
public:
    explicit MsgDetailViewController(QWidget *parent = nullptr);
    ~MsgDetailViewController() override;

    QString webUrl() const { return m_webUrl; }
    void setWebUrl(const QString &url) { m_webUrl = url; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The web view's load events.
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void didFailLoadWithError();

    WebView *webView() const { return m_webView; }

signals:
    void loadEnded(bool ok); // after the HUD was told (tests wait for it)

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_webUrl;
    WebView *m_webView = nullptr;
};
