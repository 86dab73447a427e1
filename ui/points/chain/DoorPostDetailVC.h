#pragma once

#include "ChainListScreen.h"

// The collections a chain store sent to its headquarters, page by page, filtered by a date range.
class DoorPostDetailVC : public ChainListScreen {
    Q_OBJECT
public:
    explicit DoorPostDetailVC(QWidget *parent = nullptr);

    void viewDidLoad() override;

    void GetIntegerDetail();
    Q_INVOKABLE void searchAction();
};
