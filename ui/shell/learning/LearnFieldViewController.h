#pragma once

#include "ui/shell/common/WebPagePost.h"

#include "platform/screens/ViewController.h"

#include <QString>
#include <QUrl>

class WebView;

// The learning field: the back end's learning pages in a web view, through the process's web page cache
// (installed at launch, pages kept 300 s). Back walks the pages: from a detail page to the last list page,
// from a list page to the start page, from the start page out of the screen.
class LearnFieldViewController : public ViewController {
    Q_OBJECT
public:
    explicit LearnFieldViewController(QWidget *parent = nullptr);
    ~LearnFieldViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonPressed() override { LearnFieldBackAction(); }

    void LearnFieldBackAction();
    // Memory is short: the page cache is emptied.
    void didReceiveMemoryWarning();

    // "type", "usertype" and "path" "learning" for the start page.
    static WebPagePost::Fields startPageFields();
    // The address up to its first "?" ends with "getListPageForM" / "queryObjectForM.json".
    static bool isListPage(const QString &address);
    static bool isDetailPage(const QString &address);

    WebView *webView() const { return m_webView; }
    QString latestAddress() const { return m_latestAddress; }
    QString latestListPage() const { return m_latestListPage; }

private:
    void loadStartPage();
    void webViewDidStartLoad();
    void webViewDidFinishLoad(bool ok);

    WebView *m_webView = nullptr;
    QString m_latestAddress;
    QString m_latestListPage;
};
