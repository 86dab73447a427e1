/*
 * Declares the points-centre controller: the Tab values 100 to 103, which are also the tab
 * buttons' tags; the isPer property that picks the shop-assistant or terminal path; the tab and
 * overview actions; and accessors for each view built. The view pointers are all null until
 * viewDidLoad, and at most one of the terminal panel and the exchange centre is ever created.
 */
#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>
#include <QPointer>

class ExchangeDetailList;
class PagedTableView;
class PagingController;
class QPushButton;
class QScrollArea;
class QXIntegralCenterViewController;
class RuleList;
class TerminalIntegralPanel;

// The points centre: four tabs - the overview, the exchange details, the points details and the points
// rules. A shop assistant's overview is the exchange centre; a terminal's shows its balances and, for
// chain headquarters and chain stores, the buttons to the chain screens.
class IntegralViewController : public ViewController {
    Q_OBJECT
    Q_PROPERTY(QString isPer READ isPer WRITE setIsPer)
public:
    // IntegralTabbarItemAction's range check depends on these four values being consecutive.
    enum Tab { OverviewTab = 100, ExchangeTab = 101, PointsTab = 102, RulesTab = 103 };

    explicit IntegralViewController(QWidget *parent = nullptr);
    ~IntegralViewController() override;

    QString isPer() const { return m_isPer; }
    // Kept as a raw string and read as a number by isPersonPath; it must be set before
    // viewDidLoad.
    void setIsPer(const QString &isPer) { m_isPer = isPer; }
    bool isPersonPath() const;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void GetTerminalIntegral();
    void GetPersonIntegral();
    Q_INVOKABLE void IntegralTabbarItemAction(int tag);
    void clickPostAndDoorButton();
    void clickDetailButton();
    Q_INVOKABLE void TimePickerAction();
    Q_INVOKABLE void SearchRuleAction();

    int selectedTab() const { return m_selectedTab; }
    QJsonObject integralDic() const { return m_integralDic; }
    QPushButton *tabButton(int tag) const;
    TerminalIntegralPanel *integralView() const { return m_integralView; }
    QXIntegralCenterViewController *integralCenterVC() const { return m_integralCenterVC; }
    ExchangeDetailList *exchangeList() const { return m_exchangeList; }
    PagingController *pointsPaging() const { return m_pointsPaging; }
    PagedTableView *pointsTable() const { return m_pointsTable; }
    RuleList *ruleList() const { return m_ruleList; }
    QWidget *bgView() const { return m_bgView; }
    QWidget *bg2View() const { return m_bg2View; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initview();
    void makeLists();
    void layoutViews();
    void showList(QWidget *table);
    void setSearchItem(void (IntegralViewController::*action)());
    void onOverviewFailure();

    QString m_isPer;
    QJsonObject m_integralDic;
    int m_selectedTab = OverviewTab;
    QWidget *m_bottomView = nullptr;
    QWidget *m_bgView = nullptr;
    QWidget *m_bg2View = nullptr;
    // In tab order, so index = tag - 100.
    QList<QPushButton *> m_tabButtons;
    // Only on the terminal path; the next two are only on the person path.
    TerminalIntegralPanel *m_integralView = nullptr;
    QScrollArea *m_personTable = nullptr;
    QXIntegralCenterViewController *m_integralCenterVC = nullptr;
    ExchangeDetailList *m_exchangeList = nullptr;
    PagingController *m_pointsPaging = nullptr;
    PagedTableView *m_pointsTable = nullptr;
    RuleList *m_ruleList = nullptr;
};
