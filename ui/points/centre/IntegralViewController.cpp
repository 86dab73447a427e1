/*
 * Runs the four-tab points centre. viewDidLoad builds a white page, a bottom bar of four buttons
 * tagged 100 to 103, and the exchange, points and rules lists hidden inside bg2View; the overview
 * sits in bgView, as a scroll area holding the exchange centre for a shop assistant or as a
 * TerminalIntegralPanel for a terminal. IntegralTabbarItemAction shows bgView or exactly one list,
 * recolours the tabs, sets the title and search item and starts that tab's load. The balance
 * requests keep the reply in m_integralDic, pass it to the overview and save a "banlance" value.
 * isPersonPath reads m_isPer, so setIsPer has to come before viewDidLoad.
 */
#include "IntegralViewController.h"

#include "ExchangeDetailList.h"
#include "PointsDetailCell.h"
#include "TerminalIntegralPanel.h"

#include "app/AppDelegate.h"
#include "core/LegacyNumber.h"
#include "net/BaseEngine.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/DragScroll.h"
#include "platform/input/ScrollIndicator.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "ui/points/exchange/QXIntegralCenterViewController.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/lists/PointsArtwork.h"
#include "ui/points/rules/RuleList.h"
#include "ui/shell/common/JsonText.h"

#include <QPushButton>
#include <QScrollArea>

namespace {
constexpr int TabHeight = 50;
const QString Loading = QStringLiteral("加载中...");
const QString NormalColour = QStringLiteral("rgb(255,64,64)");
const QString SelectedColour = QStringLiteral("rgb(225,20,20)");
const QString TabCaptions[4] = {QStringLiteral("积分中心"), QStringLiteral("兑换明细"),
                                QStringLiteral("积分明细"), QStringLiteral("积分规则")};

// Reads a session value stored as a string in UserDefaults.
QString session(const char *key) {
    return UserDefaults::standard().stringForKey(QLatin1String(key));
}

// A reply that says it failed keeps the balances shown; one without "result" is the record itself.
bool isRefusal(const QJsonObject &reply) {
    // A result that is not a string reads as empty and so also counts as a refusal; for example
    // "result": "success" passes, while "result": "fail" or "result": 0 is refused.
    const QJsonValue result = reply.value(QStringLiteral("result"));
    return !result.isUndefined() && result.toString() != QStringLiteral("success");
}

// The selected tab is the darker red; the choice is also kept as the button's "selected" property.
void colourTab(QPushButton *button, bool selected) {
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 16px; border: none; "
                                         "background: %1; }")
                              .arg(selected ? SelectedColour : NormalColour));
    button->setProperty("selected", selected);
}
} // namespace

IntegralViewController::IntegralViewController(QWidget *parent)
    : ViewController(parent) {}

IntegralViewController::~IntegralViewController() {
    // Removes the observer so the "refreshInteger" callback, which captures this, no longer points
    // at the destroyed controller.
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool IntegralViewController::isPersonPath() const {
    // "userType" 1 is a shop assistant and every other value a terminal account ("2" included).
    return LegacyNumber::intValue(m_isPer) == 1;
}

void IntegralViewController::viewDidLoad() {
    setTitle(QStringLiteral("积分中心"));
    installStandardBackButton();
    // The "refreshInteger" notification reloads the terminal balances.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("refreshInteger"),
                                                    [this](const QVariant &) { GetTerminalIntegral(); });
    // initview has to run first, because it creates m_bgView, the parent of the person path's
    // scroll area.
    initview();
    if (isPersonPath()) {
        m_personTable = new QScrollArea(m_bgView);
        m_personTable->setObjectName(QStringLiteral("integralCenterTableView"));
        m_personTable->setFrameShape(QFrame::NoFrame);
        m_personTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_personTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        DragScroll::install(m_personTable, DragScroll::Press::AtOnce);
        // The table shows no indicator; the mouse still gets a handle while it moves.
        ScrollIndicator::install(m_personTable, ScrollIndicator::Shown::WhileScrolling);
        m_integralCenterVC = new QXIntegralCenterViewController(m_personTable, this);
        m_personTable->show();
        GetPersonIntegral();
    } else {
        GetTerminalIntegral();
    }
    // Runs last because it positions every view built above, the lists included.
    layoutViews();
}

void IntegralViewController::viewWillDisappear(bool) {
    // Dismissing the HUD on leaving stops it from staying over the next screen.
    ProgressHUD::dismiss();
}

void IntegralViewController::initview() {
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    m_bgView = new QWidget(this);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bg2View = new QWidget(this);
    m_bg2View->setObjectName(QStringLiteral("bg2View"));
    // bg2View starts hidden because the overview tab is the one shown first.
    m_bg2View->hide();
    m_bottomView = new QWidget(this);
    m_bottomView->setObjectName(QStringLiteral("bottomView"));
    for (int index = 0; index < 4; ++index) {
        auto *button = new QPushButton(TabCaptions[index], m_bottomView);
        // The tag 100 + index is the same as the Tab value, so a click passes the tab straight to
        // IntegralTabbarItemAction.
        button->setProperty("tag", 100 + index);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        colourTab(button, index == 0);
        connect(button, &QPushButton::clicked, this,
                [this, index] { IntegralTabbarItemAction(100 + index); });
        m_tabButtons.append(button);
    }

    // Only a terminal gets the panel; the session's "type" decides its layout and which chain
    // buttons it shows.
    if (!isPersonPath()) {
        m_integralView = new TerminalIntegralPanel(LegacyNumber::intValue(session("type")), m_bgView);
        connect(m_integralView, &TerminalIntegralPanel::clickPostAndDoorButton, this,
                &IntegralViewController::clickPostAndDoorButton);
        connect(m_integralView, &TerminalIntegralPanel::clickDetailButton, this,
                &IntegralViewController::clickDetailButton);
    }
    makeLists();
}

void IntegralViewController::makeLists() {
    // All three lists are parented to bg2View, so hiding bg2View hides whichever list is showing.
    m_exchangeList = new ExchangeDetailList(isPersonPath(), m_bg2View);

    PagingController::Config config;
    config.path = isPersonPath() ? QStringLiteral("/mt/api/sellerIOS") : QStringLiteral("/mt/api/shopIOS");
    config.keys = PagingController::ReplyKeys::DataList;
    config.sendsShowCount = true;
    config.baseFields = [] { return QJsonObject{{QStringLiteral("userId"), session("userId")}}; };
    m_pointsPaging = new PagingController(config, this);
    PagedTableView::Rows rows;
    rows.identifier = PointsDetailCell::Identifier;
    rows.height = [](const QJsonValue &record, int width) {
        // The record is turned into text, which PointsDetailCell splits at commas into lines.
        return PointsDetailCell::rowHeight(JsonText::text(record), width);
    };
    rows.cell = [](TableViewCell *reused, const QJsonValue &record, int, int width) -> TableViewCell * {
        auto *cell = reused ? static_cast<PointsDetailCell *>(reused) : new PointsDetailCell;
        cell->setRecord(JsonText::text(record), width);
        return cell;
    };
    rows.estimatedHeight = 61;
    m_pointsTable =
        new PagedTableView(m_pointsPaging, LoadMoreCell::pIntegralDetailTableViewCell(), rows, m_bg2View);
    m_pointsTable->setObjectName(QStringLiteral("perIntegralTabelView"));
    m_pointsTable->setProperty("tag", 2);
    m_pointsTable->setShowsEmptyNote(true);
    connect(m_pointsTable, &PagedTableView::loadMoreStarted, this, [] { ProgressHUD::show(Loading); });
    connect(m_pointsPaging, &PagingController::replied, this, [] { ProgressHUD::dismiss(); });
    connect(m_pointsPaging, &PagingController::failed, this, [] {
        ProgressHUD::dismiss();
        ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 2.0);
    });

    m_ruleList = new RuleList(RuleList::Place::CentreTab, m_bg2View);
    // All three lists start hidden until a tab shows one of them.
    for (QWidget *table :
         {static_cast<QWidget *>(m_exchangeList->tableView()), static_cast<QWidget *>(m_pointsTable),
          static_cast<QWidget *>(m_ruleList->tableView())})
        table->hide();
}

void IntegralViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    // m_bottomView is null until initview, so a resize before viewDidLoad must not lay out views
    // that do not exist yet.
    if (m_bottomView)
        layoutViews();
}

void IntegralViewController::layoutViews() {
    const int w = width();
    // Clamped at 0 so a window shorter than the tab bar gives no negative page height.
    const int pageHeight = std::max(0, height() - TabHeight);
    m_bottomView->setGeometry(0, pageHeight, w, TabHeight);
    for (int index = 0; index < m_tabButtons.size(); ++index)
        m_tabButtons.at(index)->setGeometry(index * w / 4, 0, w / 4 + (index == 3 ? w % 4 : 0), TabHeight);
    m_bgView->setGeometry(0, 0, w, pageHeight);
    m_bg2View->setGeometry(0, 0, w, pageHeight);
    if (m_integralView)
        m_integralView->setGeometry(0, 0, w, pageHeight);
    if (m_personTable)
        m_personTable->setGeometry(0, 0, w, pageHeight);
    for (QWidget *table :
         {static_cast<QWidget *>(m_exchangeList->tableView()), static_cast<QWidget *>(m_pointsTable),
          static_cast<QWidget *>(m_ruleList->tableView())})
        table->setGeometry(0, 0, w, pageHeight);
}

QPushButton *IntegralViewController::tabButton(int tag) const {
    // QList::value gives null for a tag outside 100 to 103.
    return m_tabButtons.value(tag - 100);
}

void IntegralViewController::GetTerminalIntegral() {
    if (!AppDelegate::sharedEngine())
        return;
    AppDelegate::sharedEngine()->postEncrypted(
        QStringLiteral("/mt/shop/getIntegralIOS"), QJsonObject{{QStringLiteral("userId"), session("userId")}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [this](const QJsonValue &value) {
            ProgressHUD::dismiss();
            const QJsonObject reply = value.toObject();
            // A refusal keeps the previous m_integralDic and the balances already shown.
            if (isRefusal(reply))
                return;
            m_integralDic = reply;
            // Null on the person path, where no terminal panel is made.
            if (m_integralView)
                m_integralView->createIntergerLable(m_integralDic);
            // The scan screen shows this balance.
            UserDefaults::standard().setValue(QStringLiteral("banlance"),
                                              JsonText::text(reply.value(QStringLiteral("baseIntegral"))));
        },
        [this](const NetworkError &) { onOverviewFailure(); });
}

void IntegralViewController::GetPersonIntegral() {
    if (!AppDelegate::sharedEngine())
        return;
    AppDelegate::sharedEngine()->postEncrypted(
        QStringLiteral("/mt/person/getIntegralIOS"),
        QJsonObject{{QStringLiteral("userId"), session("userId")}}, BaseEngine::SignVariant::LoginSuccess,
        this,
        [this](const QJsonValue &value) {
            ProgressHUD::dismiss();
            const QJsonObject reply = value.toObject();
            if (isRefusal(reply))
                return;
            m_integralDic = reply;
            if (m_integralCenterVC)
                m_integralCenterVC->setIntegralDic(m_integralDic);
            // The person path stores "availableIntegral" under the same key where the terminal
            // path stores "baseIntegral".
            UserDefaults::standard().setValue(
                QStringLiteral("banlance"), JsonText::text(reply.value(QStringLiteral("availableIntegral"))));
        },
        [this](const NetworkError &) { onOverviewFailure(); });
}

// A failure changes no stored data; only the HUD is swapped for an error.
void IntegralViewController::onOverviewFailure() {
    ProgressHUD::dismiss();
    ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 2.0);
}

void IntegralViewController::setSearchItem(void (IntegralViewController::*action)()) {
    // A null action removes the right button; otherwise each call makes a new item connected to
    // the member function it is given.
    if (!action) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    auto *search = new BarButtonItem(PointsArtwork::searchItem());
    connect(search, &BarButtonItem::triggered, this, action);
    navigationItem()->setRightBarButtonItem(search);
}

void IntegralViewController::showList(QWidget *table) {
    // Shows only the given list; every other list is hidden, and so is the overview page.
    m_bgView->hide();
    m_bg2View->show();
    for (QWidget *list :
         {static_cast<QWidget *>(m_exchangeList->tableView()), static_cast<QWidget *>(m_pointsTable),
          static_cast<QWidget *>(m_ruleList->tableView())})
        list->setVisible(list == table);
}

void IntegralViewController::IntegralTabbarItemAction(int tag) {
    // A tag outside 100 to 103 returns before any state changes.
    if (tag < OverviewTab || tag > RulesTab)
        return;
    // Makes sure the lists exist when this runs, through Q_INVOKABLE, before the view has loaded.
    loadViewIfNeeded();
    // Every switch resets the paging flags: the exchange and points lists may load more, the rules
    // list may not.
    m_exchangeList->paging()->setHasMore(true);
    m_pointsPaging->setHasMore(true);
    m_ruleList->paging()->setHasMore(false);
    for (QPushButton *button : std::as_const(m_tabButtons))
        colourTab(button, button->property("tag").toInt() == tag);
    m_selectedTab = tag;
    // The HUD goes up for every tab and is dismissed by that tab's reply or failure handler.
    ProgressHUD::show(Loading);
    switch (tag) {
    case OverviewTab:
        if (isPersonPath())
            GetPersonIntegral();
        else
            GetTerminalIntegral();
        m_bg2View->hide();
        m_bgView->show();
        setSearchItem(nullptr);
        setTitle(TabCaptions[0]);
        break;
    case ExchangeTab:
        showList(m_exchangeList->tableView());
        setTitle(TabCaptions[1]);
        setSearchItem(&IntegralViewController::TimePickerAction);
        // The exchange tab always reloads the default range, so a picked range does not carry over
        // when the user switches tabs.
        m_exchangeList->loadDefaultRange();
        break;
    case PointsTab:
        // The points list asks for its first page with no fields beyond its base fields.
        m_pointsPaging->loadFirstPage();
        showList(m_pointsTable);
        setSearchItem(nullptr);
        setTitle(TabCaptions[2]);
        break;
    case RulesTab:
        showList(m_ruleList->tableView());
        setTitle(TabCaptions[3]);
        setSearchItem(&IntegralViewController::SearchRuleAction);
        m_ruleList->GetRule();
        break;
    }
}

void IntegralViewController::TimePickerAction() {
    m_exchangeList->TimePickerAction();
}

void IntegralViewController::SearchRuleAction() {
    m_ruleList->openSearch();
}

void IntegralViewController::clickPostAndDoorButton() {
    const int kind = LegacyNumber::intValue(session("type"));
    // Session types 2 and 3 each open their own screen; any other type does nothing, and the panel
    // hides these buttons for such types.
    if (kind == 2)
        performSegue(QStringLiteral("doorDetail"));
    else if (kind == 3)
        performSegue(QStringLiteral("postInteger"));
}

void IntegralViewController::clickDetailButton() {
    const int kind = LegacyNumber::intValue(session("type"));
    if (kind == 2)
        performSegue(QStringLiteral("doorIntegeDetail"));
    else if (kind == 3)
        performSegue(QStringLiteral("masterIntegerDetail"));
}
