#pragma once

#include "ChainListScreen.h"

// The collections a chain headquarters received from its stores, page by page, searchable by store name.
class GetDetailViewController : public ChainListScreen {
    Q_OBJECT
public:
    explicit GetDetailViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;

    void GetIntegerDetail();
    Q_INVOKABLE void searchAction();
};
