/*
 * Runs the points-mall screen: a paged product list and a web view share the area above a four-tab
 * bar. Commands sent as navigation addresses from the back end's pages switch tabs and update the
 * balance. viewDidLoad builds the web view, the paging controller with its encrypted sender, the
 * table of IShopHomeCell rows and the tab bar, then loads the first page and the balances. A
 * tapped row opens its product page and sets ProductState, which the back action undoes by
 * returning to the list. Every navigation request fetches the balances again through the
 * refreshInteger notification.
 */
#include "IntegralShopViewController.h"

#include "IShopHomeCell.h"
#include "MallArtwork.h"
#include "PageCommand.h"

#include "app/AppDelegate.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/LogText.h"
#include "net/BaseEngine.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/web/CustomURLCache.h"
#include "platform/web/WebProfile.h"
#include "platform/web/WebView.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/shell/common/WebPagePost.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrlQuery>

namespace {

constexpr int TabBarHeight = 50;
const QString Loading = QStringLiteral("加载中...");
const QString MallTitle = QStringLiteral("积分商城");
const QColor TabColor(255, 64, 64);
const QColor SelectedTabColor(225, 20, 20);

// Reads a login value kept in UserDefaults. identityText, the paging fields, the balance request
// and the address page all take their account data through this.
QString session(const char *key) {
    return UserDefaults::standard().stringForKey(QLatin1String(key));
}

// Sets the colour twice: as the stylesheet background that paints the tab, and as a
// backgroundColor property that can be read back from the button.
void colourTab(QPushButton *button, const QColor &colour) {
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; }").arg(colour.name()));
    button->setProperty("backgroundColor", colour);
}

} // namespace

IntegralShopViewController::IntegralShopViewController(QWidget *parent)
    : ViewController(parent) {}

IntegralShopViewController::~IntegralShopViewController() = default;

void IntegralShopViewController::registerCommandScheme() {
    WebProfile::registerCommandScheme(PageCommand::scheme().toLatin1());
}

// Builds the query that identifies the account to the web pages. The first arg call takes nine
// values and fills only %1 to %9, leaving %10 and %11 for the second call. openEffect is 1 when
// the Animation setting is on and 0 otherwise.
QString IntegralShopViewController::identityText() {
    return QStringLiteral(
               "id=%1&type=%2&county=%3&city=%4&province=%5&collect_code=%6&unique_id=%7&openEffect=%8"
               "&shop_uuid=%9&master_code=%10&deviceType=%11")
        .arg(session("userId"), session("type"), session("county"), session("city"), session("province"),
             session("collect_code"), session("unique_id"),
             QString::number(UserDefaults::standard().boolForKey(QStringLiteral("Animation")) ? 1 : 0),
             session("shop_uuid"))
        .arg(session("master_code"), QStringLiteral("ios"));
}

// Wraps the product page in the back end's usermanage2 page. The product address is the image host
// plus mobileUrl, with the date in yyyy-MM-dd form as its query, so it differs from one day to the
// next. It goes in as the last parameter, after url=, following the identity.
QUrl IntegralShopViewController::productPageUrl(const QString &identity, const QString &mobileUrl,
                                                const QDate &today) {
    const QString product = QStringLiteral("%1%2?%3").arg(AppState::instance().imageBaseUrl, mobileUrl,
                                                          today.toString(QStringLiteral("yyyy-MM-dd")));
    return QUrl(QStringLiteral("%1/mobile/usermanage2.jsp?locationtype=%2&%3&url=%4")
                    .arg(AppState::instance().webBaseUrl)
                    .arg(2)
                    .arg(identity, product));
}

// Builds the back-end page for one tab. TabbarItemAction uses locationtype 3 for the tab tagged
// 101 and 4 for the tab tagged 102; tabOfPage maps these back to tabs.
QUrl IntegralShopViewController::tabPageUrl(const QString &identity, int locationType) {
    return QUrl(QStringLiteral("%1/mobile/usermanage.jsp?locationtype=%2&%3")
                    .arg(AppState::instance().webBaseUrl)
                    .arg(locationType)
                    .arg(identity));
}

void IntegralShopViewController::viewDidLoad() {
    installStandardBackButton();
    // The screen starts on the product list; only openProduct sets ProductState.
    m_state = ListState;
    // The identity is read once, here, so later changes to the stored login values do not reach
    // this screen's page addresses.
    m_identity = identityText();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("IntegralShopViewController { background: white; }"));

    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->page()->setBackgroundColor(Qt::white);
    // Every navigation the page requests goes through shouldStartLoad, which can refuse it and run
    // a page command instead.
    m_webView->setNavigationHook([this](const QUrl &url, QWebEnginePage::NavigationType, bool isMainFrame) {
        return shouldStartLoad(url, isMainFrame);
    });
    connect(m_webView, &WebView::didFinishLoad, this, &IntegralShopViewController::webViewDidFinishLoad);

    PagingController::Config config;
    config.path = QStringLiteral("/mt/api/getNew10Productmb/");
    config.keys = PagingController::ReplyKeys::DataList;
    config.sendsShowCount = true;
    // These are the fields sent with every page request. They are read from the session each time
    // the lambda runs, not once.
    config.baseFields = [] {
        return QJsonObject{{QStringLiteral("type"), session("type")},
                           {QStringLiteral("master_code"), session("master_code")},
                           {QStringLiteral("unique_id"), session("unique_id")},
                           {QStringLiteral("collect_code"), session("collect_code")},
                           {QStringLiteral("countyId"), session("county")}};
    };
    m_paging = new PagingController(config, this);
    m_paging->setSender([](const QString &path, const QJsonObject &fields, QObject *context,
                           BaseEngine::Completion completion, BaseEngine::ErrorHandler error) {
        // Without a shared engine the request fails at once through the error handler, so the
        // paging controller still reports failed and the spinner is removed.
        if (BaseEngine *client = AppDelegate::sharedEngine())
            client->postEncrypted(path, fields, BaseEngine::SignVariant::LoginSuccess, context,
                                  std::move(completion), std::move(error), QStringLiteral("param"));
        else
            error(NetworkError{});
    });
    // Each reply or failure of any page request removes the spinner; a failure also shows a
    // network error for two seconds.
    connect(m_paging, &PagingController::replied, this, [] { ProgressHUD::dismiss(); });
    connect(m_paging, &PagingController::failed, this, [] {
        ProgressHUD::dismiss();
        ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 2.0);
    });
    PagedTableView::Rows rows;
    rows.identifier = IShopHomeCell::Identifier;
    rows.height = [](const QJsonValue &, int) { return IShopHomeCell::RowHeight; };
    // Only a newly created cell gets the tapped connection, so a reused cell keeps its single
    // connection. The row is read from the cell at tap time, so it follows the record the cell
    // shows now; a negative row is ignored.
    rows.cell = [this](TableViewCell *reused, const QJsonValue &record, int, int width) -> TableViewCell * {
        auto *cell = static_cast<IShopHomeCell *>(reused);
        if (!cell) {
            cell = new IShopHomeCell;
            connect(cell, &IShopHomeCell::tapped, this, [this, cell] {
                if (cell->row() >= 0)
                    openProduct(cell->row());
            });
        }
        cell->setRecord(record.toObject(), width);
        return cell;
    };
    rows.estimatedHeight = IShopHomeCell::RowHeight;
    m_tableView = new PagedTableView(m_paging, LoadMoreCell::iShopLoadMore(), rows, this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // Loading more pages shows the spinner; the replied and failed handlers above remove it.
    connect(m_tableView, &PagedTableView::loadMoreStarted, this, [] { ProgressHUD::show(Loading); });

    // The spinner shown here is removed by whichever reply comes first, the first page or the
    // balance request.
    ProgressHUD::show(Loading);
    buildTabBar();
    SelectBtnColor(FirstTabTag);
    setTitle(MallTitle);

    GetProductList();
    GetTerminalIntegral();
    // shouldStartLoad posts refreshInteger on each navigation, so every page request also fetches
    // the balances again.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("refreshInteger"),
                                                    [this](const QVariant &) { GetTerminalIntegral(); });
    // Lays the views out once now; later resize and show events repeat this.
    layoutViews();
}

// Makes four tabs tagged FirstTabTag to FirstTabTag + 3. Each is a button holding an icon and a
// title that let clicks through to it. layoutViews finds the two labels by these object names.
void IntegralShopViewController::buildTabBar() {
    static const char *const titles[] = {"首  页", "购物车", "订  单", "收货地址"};
    m_bottonView = new QWidget(this);
    m_bottonView->setObjectName(QStringLiteral("bottonView"));
    for (int i = 0; i < 4; ++i) {
        auto *tab = new QPushButton(m_bottonView);
        tab->setObjectName(QStringLiteral("tab%1").arg(FirstTabTag + i));
        tab->setProperty("tag", FirstTabTag + i);
        tab->setCursor(Qt::PointingHandCursor);
        colourTab(tab, TabColor);
        auto *icon = new QLabel(tab);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setPixmap(MallArtwork::tabIcon(i));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *title = new QLabel(QString::fromUtf8(titles[i]), tab);
        title->setObjectName(QStringLiteral("title"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 15px;"));
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(tab, &QPushButton::clicked, this, [this, i] { TabbarItemAction(FirstTabTag + i); });
        m_tabs.append(tab);
    }
}

QPushButton *IntegralShopViewController::tabButton(int tag) const {
    // QList::value gives null for a tag outside the four tabs, and SelectBtnColor allows for that.
    return m_tabs.value(tag - FirstTabTag);
}

void IntegralShopViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    layoutViews();
}

void IntegralShopViewController::showEvent(QShowEvent *event) {
    ViewController::showEvent(event);
    layoutViews();
}

void IntegralShopViewController::layoutViews() {
    // Returns until buildTabBar has run in viewDidLoad; the web view and table are created before
    // it, so all three exist after that.
    if (!m_bottonView)
        return;
    const int w = width();
    const int contentHeight = height() - TabBarHeight;
    // The list and the web view take the same rectangle above the bar; showList raises the list to
    // choose which one shows.
    m_webView->setGeometry(0, 0, w, contentHeight);
    m_tableView->setGeometry(0, 0, w, contentHeight);
    m_bottonView->setGeometry(0, contentHeight, w, TabBarHeight);
    // Tabs get width / 4 in whole pixels. At width 375 each tab is 93 wide and its icon sits at x
    // 32, and the last 3 pixels of the bar stay uncovered.
    const int tabWidth = w / 4;
    for (int i = 0; i < m_tabs.size(); ++i) {
        QPushButton *tab = m_tabs.at(i);
        tab->setGeometry(i * tabWidth, 0, tabWidth, TabBarHeight);
        tab->findChild<QLabel *>(QStringLiteral("icon"))->setGeometry((tabWidth - 28) / 2, 2, 28, 28);
        tab->findChild<QLabel *>(QStringLiteral("title"))->setGeometry(0, 30, tabWidth, 20);
    }
}

void IntegralShopViewController::viewWillDisappear(bool animated) {
    // Removes any spinner left by a load still running when the screen goes away.
    ProgressHUD::dismiss();
}

// Repaints every tab in the normal red and the selected one darker. An unknown tag leaves all tabs
// normal but is still stored as m_selectedTab.
void IntegralShopViewController::SelectBtnColor(int tag) {
    for (QPushButton *tab : std::as_const(m_tabs))
        colourTab(tab, TabColor);
    if (QPushButton *selected = tabButton(tag))
        colourTab(selected, SelectedTabColor);
    m_selectedTab = tag;
}

void IntegralShopViewController::showList(bool visible) {
    m_tableView->setVisible(visible);
    if (visible)
        m_tableView->raise();
}

void IntegralShopViewController::GetProductList() {
    // Reloads from the first page; the paging replies remove the spinner.
    ProgressHUD::show(Loading);
    m_paging->loadFirstPage();
}

// Fetches the user's two point balances and stores them under their reply keys; openProduct reads
// them back for the title. A key that is missing or null in the reply is passed on as an empty
// QVariant. Without a shared engine, only the spinner is removed.
void IntegralShopViewController::GetTerminalIntegral() {
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        ProgressHUD::dismiss();
        return;
    }
    client->postEncrypted(
        QStringLiteral("/mt/shop/getIntegralIOS"), QJsonObject{{QStringLiteral("userId"), session("userId")}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [](const QJsonValue &reply) {
            ProgressHUD::dismiss();
            const QJsonObject object = reply.toObject();
            QVariantMap changes;
            for (const char *key : {"baseDpIntegral", "baseIntegral"}) {
                const QJsonValue value = object.value(QLatin1String(key));
                changes.insert(QLatin1String(key),
                               value.isNull() || value.isUndefined() ? QVariant() : value.toVariant());
            }
            UserDefaults::standard().setValues(changes);
            UserDefaults::standard().synchronize();
        },
        [](const NetworkError &) { ProgressHUD::dismiss(); });
}

void IntegralShopViewController::openProduct(int row) {
    // row indexes the paging controller's records, as the table's rows do.
    const QJsonObject record = m_paging->records().at(row).toObject();
    ProgressHUD::show(Loading);
    if (CustomURLCache *cache = CustomURLCache::shared())
        cache->removeAllCachedResponses();
    const QString mobileUrl =
        record.value(QStringLiteral("product")).toObject().value(QStringLiteral("mobileUrl")).toString();
    m_webView->loadUrl(productPageUrl(m_identity, mobileUrl, Clock::now().toLocalTime().date()));
    m_state = ProductState;
    // The title shows the balance that matches the product's kind: the single-product balance for
    // a single gift, the general balance otherwise, and 0.00 when nothing is stored.
    if (IShopHomeCell::isSingleProduct(record)) {
        const QString balance = session("baseDpIntegral");
        setTitle(QStringLiteral("单品积分:%1").arg(balance.isEmpty() ? QStringLiteral("0.00") : balance));
    } else {
        const QString balance = session("baseIntegral");
        setTitle(QStringLiteral("积分:%1").arg(balance.isEmpty() ? QStringLiteral("0.00") : balance));
    }
}

void IntegralShopViewController::LoadUrl(int locationType) {
    m_webView->loadUrl(tabPageUrl(m_identity, locationType));
}

// Opens the address page through a POST built by WebPagePost. From the tab it also sends the
// location and type fields; from the page's own address command it sends only the user and query
// fields.
void IntegralShopViewController::loadAddressPage(bool fromTab) {
    WebPagePost::Fields fields{{QStringLiteral("locationtype"), QStringLiteral("4")},
                               {QStringLiteral("id"), session("userId")},
                               {QStringLiteral("path"), QStringLiteral("queryAddressAllMobileFirst")},
                               {QStringLiteral("flag"), QStringLiteral("mobile")}};
    if (fromTab) {
        fields.append({QStringLiteral("city"), session("city")});
        fields.append({QStringLiteral("county"), session("county")});
        fields.append({QStringLiteral("province"), session("province")});
        fields.append({QStringLiteral("type"), session("type")});
    }
    m_webView->loadRequest(WebPagePost::request(fields));
}

// Every tab returns the screen to ListState and the mall title. Only the first tab shows and
// reloads the list here. The others load a page, and webViewDidFinishLoad hides the list once that
// page has loaded, so the list stays on screen during the load.
void IntegralShopViewController::TabbarItemAction(int tag) {
    m_state = ListState;
    SelectBtnColor(tag);
    setTitle(MallTitle);
    ProgressHUD::show(Loading);
    switch (tag) {
    case 100:
        showList(true);
        GetProductList();
        break;
    case 101:
        LoadUrl(3);
        break;
    case 102:
        LoadUrl(4);
        break;
    case 103:
        loadAddressPage(true);
        break;
    default:
        break;
    }
}

void IntegralShopViewController::IntegralShopBackAction() {
    // In a product page, back returns to the first tab and reloads its first page instead of
    // leaving the screen; otherwise it leaves as usual.
    if (m_state == ProductState) {
        setTitle(MallTitle);
        SelectBtnColor(FirstTabTag);
        m_state = ListState;
        showList(true);
        GetProductList();
        return;
    }
    ViewController::backButtonPressed();
}

// An address is a back-end page when its scheme, host and port match webBaseUrl. A missing port
// counts as 443 when the base is https and 80 otherwise, on both sides. So, with an https base, an
// https address without a port matches one with port 443, while an http address does not match.
bool IntegralShopViewController::isBackEndPage(const QUrl &url) const {
    const QUrl base(AppState::instance().webBaseUrl);
    return url.scheme() == base.scheme() && url.host() == base.host() &&
           url.port(base.scheme() == QLatin1String("https") ? 443 : 80) ==
               base.port(base.scheme() == QLatin1String("https") ? 443 : 80);
}

bool IntegralShopViewController::shouldStartLoad(const QUrl &url, bool isMainFrame) {
    // Every navigation request, command or not, triggers the balance refresh registered in
    // viewDidLoad.
    NotificationCenter::defaultCenter().post(QStringLiteral("refreshInteger"));
    const std::optional<PageCommand> command = PageCommand::parse(url);
    if (!command)
        return true;
    // Only the back end's own pages may command the screen (it sets the balance and runs script): the page
    // that sends it is the one committed in the view, whatever address a navigation has asked for since.
    if (isMainFrame && isBackEndPage(m_webView->url()))
        runCommand(*command);
    else
        qWarning("mall: a page command from outside the back end's pages was ignored");
    // A command address is never loaded: this returns false whether or not the command ran, while
    // every other address loads.
    return false;
}

// Commands take their arguments by position through value(). integralshopscore needs a balance at
// 0, stores it under banlance and runs the script at 1 when one is present. For shoppingcart, "1"
// at 1 only shows the list without reloading it, "2" opens the cart page, and any other value does
// nothing. order and address need no arguments, and unknown names are ignored.
void IntegralShopViewController::runCommand(const PageCommand &command) {
    if (command.name == QLatin1String("integralshopscore")) {
        const std::optional<QString> balance = command.value(0);
        if (!balance)
            return;
        UserDefaults::standard().setValue(QStringLiteral("banlance"), *balance);
        setTitle(MallTitle);
        if (const std::optional<QString> script = command.value(1))
            m_webView->stringByEvaluatingJavaScript(*script);
    } else if (command.name == QLatin1String("shoppingcart")) {
        const std::optional<QString> which = command.value(1);
        if (which == QLatin1String("1")) {
            setTitle(MallTitle);
            showList(true);
            SelectBtnColor(100);
        } else if (which == QLatin1String("2")) {
            setTitle(MallTitle);
            ProgressHUD::show(Loading);
            showList(false);
            LoadUrl(3);
            SelectBtnColor(101);
        }
    } else if (command.name == QLatin1String("order")) {
        setTitle(MallTitle);
        ProgressHUD::show(Loading);
        showList(false);
        LoadUrl(4);
        SelectBtnColor(102);
    } else if (command.name == QLatin1String("address")) {
        setTitle(MallTitle);
        ProgressHUD::show(Loading);
        showList(false);
        loadAddressPage(false);
        SelectBtnColor(103);
    }
}

void IntegralShopViewController::webViewDidFinishLoad(bool ok) {
    // The spinner goes in either case.
    ProgressHUD::dismiss();
    if (!ok) {
        // The page's address without its query: the query carries the account's identity.
        qWarning().noquote() << QStringLiteral("webView加载失败%1")
                                    .arg(LogText::outside(
                                        m_webView->url().adjusted(QUrl::RemoveQuery).toString()));
        return;
    }
    // After a good load, the web cache is emptied and the list hidden so the page shows.
    if (CustomURLCache *cache = CustomURLCache::shared())
        cache->removeAllCachedResponses();
    showList(false);
    // A page can open another by itself (a form that adds to the cart lands on the cart): the bar follows.
    if (const std::optional<int> tag = tabOfPage(m_webView->url()))
        SelectBtnColor(*tag);
}

// Compares the address, without query and fragment, with the two page addresses built from empty
// values. The product page selects the first tab. The tab page selects the cart or order tab by
// its locationtype, 3 or 4. Any other page, or the tab page with another locationtype, leaves the
// bar as it is.
std::optional<int> IntegralShopViewController::tabOfPage(const QUrl &url) {
    const QUrl page = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (page == productPageUrl(QString(), QString(), QDate()).adjusted(QUrl::RemoveQuery))
        return FirstTabTag;
    if (page != tabPageUrl(QString(), 0).adjusted(QUrl::RemoveQuery))
        return std::nullopt;
    const QString locationType = QUrlQuery(url).queryItemValue(QStringLiteral("locationtype"));
    if (locationType == QLatin1String("3"))
        return FirstTabTag + 1;
    if (locationType == QLatin1String("4"))
        return FirstTabTag + 2;
    return std::nullopt;
}
