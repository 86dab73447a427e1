#pragma once

#include "platform/screens/ViewController.h"

class ChainList;

// The collections a chain headquarters received from its stores, page by page, searchable by store name.
class GetDetailViewController : public ViewController {
    Q_OBJECT
public:
    explicit GetDetailViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void GetIntegerDetail();
    Q_INVOKABLE void searchAction();

    ChainList *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ChainList *m_list = nullptr;
};
