#pragma once

#include "platform/screens/ViewController.h"

class ChainList;

// A chain headquarters' stores with their available points, page by page, searchable by store name; a tap
// on a store opens its details.
class CheckDoorIntegerVC : public ViewController {
    Q_OBJECT
public:
    explicit CheckDoorIntegerVC(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;

    Q_INVOKABLE void clickSearchButton();
    void GetTerminalIntegetDetail();
    void selectRow(int row);

    ChainList *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ChainList *m_list = nullptr;
};
