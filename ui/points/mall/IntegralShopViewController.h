#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class PagedTableView;
class PagingController;
class QPushButton;
class WebView;
struct PageCommand;

// The points mall of terminal accounts: the list of gift products (first tab) and the back end's product,
// cart, order and address pages in one web view. The pages talk to the screen through
// "integralshopclass:" addresses, taken only from pages of the back end itself. The screen keeps the two
// balances in the user defaults and asks for them again whenever a page navigates ("refreshInteger").
class IntegralShopViewController : public ViewController {
    Q_OBJECT
public:
    enum State { ListState = 0, ProductState = 1 };
    static constexpr int FirstTabTag = 100;

    explicit IntegralShopViewController(QWidget *parent = nullptr);
    ~IntegralShopViewController() override;

    // Before the application object exists: the command scheme reaches the navigation hook.
    static void registerCommandScheme();

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void backButtonPressed() override { IntegralShopBackAction(); }

    void IntegralShopBackAction();
    void TabbarItemAction(int tag);
    void SelectBtnColor(int tag);
    void GetTerminalIntegral();
    void openProduct(int row);
    // Decides on a navigation of the web view: false for command addresses (never loaded).
    bool shouldStartLoad(const QUrl &url, bool isMainFrame);

    // "id=...&type=...&...&deviceType=ios" from the user defaults, values as stored.
    static QString identityText();
    // The pages' addresses.
    static QUrl productPageUrl(const QString &identity, const QString &mobileUrl, const QDate &today);
    static QUrl tabPageUrl(const QString &identity, int locationType);
    // The tab whose page the address is (the product page counts as the list's), if any.
    static std::optional<int> tabOfPage(const QUrl &url);

    int state() const { return m_state; }
    int selectedTab() const { return m_selectedTab; }
    QString identity() const { return m_identity; }
    WebView *webView() const { return m_webView; }
    PagedTableView *tableView() const { return m_tableView; }
    PagingController *paging() const { return m_paging; }
    QWidget *bottonView() const { return m_bottonView; }
    QPushButton *tabButton(int tag) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildTabBar();
    void layoutViews();
    void showList(bool visible);
    void GetProductList();
    void LoadUrl(int locationType);
    void loadAddressPage(bool fromTab);
    void runCommand(const PageCommand &command);
    bool isBackEndPage(const QUrl &url) const;
    void webViewDidFinishLoad(bool ok);

    int m_state = ListState;
    int m_selectedTab = FirstTabTag;
    QString m_identity;
    WebView *m_webView = nullptr;
    PagedTableView *m_tableView = nullptr;
    PagingController *m_paging = nullptr;
    QWidget *m_bottonView = nullptr;
    QList<QPushButton *> m_tabs;
};
