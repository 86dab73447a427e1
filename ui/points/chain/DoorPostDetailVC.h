#pragma once

#include "platform/screens/ViewController.h"

class ChainList;

// The collections a chain store sent to its headquarters, page by page, filtered by a date range.
class DoorPostDetailVC : public ViewController {
    Q_OBJECT
public:
    explicit DoorPostDetailVC(QWidget *parent = nullptr);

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
