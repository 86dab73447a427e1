/*
 * Sets up the headquarters-side screen of collection records on the same path as the store's,
 * keyed by the master code and searched by store name, and loads its first page once the list is
 * installed.
 */
#include "GetDetailViewController.h"

#include "CollectionRecordCell.h"

GetDetailViewController::GetDetailViewController(QWidget *parent)
    : ChainListScreen(parent) {}

void GetDetailViewController::viewDidLoad() {
    setUpPage(QStringLiteral("归集明细"), [this] { searchAction(); });

    ChainList::Config config;
    config.path = QStringLiteral("/mt/api/getListPage");
    config.accountKey = QStringLiteral("masterCode");
    config.filter = ChainList::Filter::StoreName;
    config.searchTitle = QStringLiteral("查询明细");
    // The two failure times are the store screen's swapped: 1.5 for a plain load and 2.0 for a
    // filtered one.
    config.plainFailureSeconds = 1.5;
    config.filterFailureSeconds = 2.0;
    config.emptyNoteY = 0;
    installList(config, CollectionRecordCell::rows(CollectionRecordCell::Side::Headquarters),
                QStringLiteral("ShopAndDetailTableView"));
    GetIntegerDetail();
}

void GetDetailViewController::GetIntegerDetail() {
    list()->loadPlainList();
}

void GetDetailViewController::searchAction() {
    list()->searchAction();
}
