/*
 * Shows the points rules in a full-size RuleList table, with a search item in the navigation bar
 * that opens the list's search. Loading starts in viewDidLoad behind a loading HUD, and
 * viewWillDisappear dismisses it.
 */
#include "IntegralRuleViewController.h"

#include "RuleList.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "ui/points/lists/PagedTableView.h"
#include "ui/points/lists/PointsArtwork.h"

IntegralRuleViewController::IntegralRuleViewController(QWidget *parent)
    : ViewController(parent) {}

void IntegralRuleViewController::viewDidLoad() {
    setTitle(QStringLiteral("积分规则"));
    installStandardBackButton();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    auto *search = new BarButtonItem(PointsArtwork::searchItem());
    connect(search, &BarButtonItem::triggered, this, &IntegralRuleViewController::SearchAction);
    navigationItem()->setRightBarButtonItem(search);

    m_list = new RuleList(RuleList::Place::RulesScreen, this);
    // The table fills the view's rect here and again on each resize.
    m_list->tableView()->setGeometry(rect());
    m_list->tableView()->show();

    ProgressHUD::show(QStringLiteral("加载中..."));
    GetIntegralRule();
}

void IntegralRuleViewController::viewWillDisappear(bool) {
    ProgressHUD::dismiss();
}

void IntegralRuleViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    // m_list is null until viewDidLoad, so a resize before then is skipped.
    if (m_list)
        m_list->tableView()->setGeometry(rect());
}

// Forwards to the list. This and SearchAction both need viewDidLoad to have made m_list.
void IntegralRuleViewController::GetIntegralRule() {
    m_list->GetRule();
}

void IntegralRuleViewController::SearchAction() {
    m_list->openSearch();
}
