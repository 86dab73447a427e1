#pragma once

#include "ChainListScreen.h"

// A chain headquarters' stores with their available points, page by page, searchable by store name; a tap
// on a store opens its details.
class CheckDoorIntegerVC : public ChainListScreen {
    Q_OBJECT
public:
    explicit CheckDoorIntegerVC(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;

    Q_INVOKABLE void clickSearchButton();
    void GetTerminalIntegetDetail();
    void selectRow(int row);
};
