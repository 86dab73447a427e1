/*
 * Sets up the store-side screen of collection records: a paged list on the getListPage path, keyed
 * by the shop code and filtered by a date range, whose first page loads as soon as the view has
 * loaded.
 */
#include "DoorPostDetailVC.h"

#include "CollectionRecordCell.h"

DoorPostDetailVC::DoorPostDetailVC(QWidget *parent)
    : ChainListScreen(parent) {}

void DoorPostDetailVC::viewDidLoad() {
    setUpPage(QStringLiteral("归集明细"), [this] { searchAction(); });

    ChainList::Config config;
    config.path = QStringLiteral("/mt/api/getListPage");
    config.accountKey = QStringLiteral("shopCode");
    config.filter = ChainList::Filter::DateRange;
    config.plainFailureSeconds = 2.0;
    config.filterFailureSeconds = 1.5;
    config.emptyNoteY = 5;
    installList(config, CollectionRecordCell::rows(CollectionRecordCell::Side::Store),
                QStringLiteral("ShopAndDetailTableView"));
    // The list is installed first, because this call goes through list().
    GetIntegerDetail();
}

void DoorPostDetailVC::GetIntegerDetail() {
    list()->loadPlainList();
}

void DoorPostDetailVC::searchAction() {
    list()->searchAction();
}
