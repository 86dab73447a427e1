#pragma once

#include "platform/screens/ViewController.h"

class RuleList;

// The points rules screen the scan screen opens ("积分规则"): the paged rules with their search. Once a
// search was made, every later load-more continues it.
class IntegralRuleViewController : public ViewController {
    Q_OBJECT
public:
    explicit IntegralRuleViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void GetIntegralRule();
    Q_INVOKABLE void SearchAction();

    RuleList *ruleList() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    RuleList *m_list = nullptr;
};
