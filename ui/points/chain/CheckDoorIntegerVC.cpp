/*
 * The chain headquarters' store list, a ChainListScreen whose ChainList pages
 * /mt/api/getShopListPage with the session id sent as shopCode and filters by store name. Each row
 * is a ChainStoreCell. A tap passes the tapped record, as a variant map, through the to_detail
 * segue into ChainIntegerDetailVC's dict.
 */
#include "CheckDoorIntegerVC.h"

#include "ChainIntegerDetailVC.h"
#include "ChainStoreCell.h"

#include "ui/points/lists/PagingController.h"

CheckDoorIntegerVC::CheckDoorIntegerVC(QWidget *parent)
    : ChainListScreen(parent) {}

void CheckDoorIntegerVC::viewDidLoad() {
    setUpPage(QStringLiteral("门店积分"), [this] { clickSearchButton(); });

    ChainList::Config config;
    config.path = QStringLiteral("/mt/api/getShopListPage");
    config.accountKey = QStringLiteral("shopCode");
    config.filter = ChainList::Filter::StoreName;
    config.searchTitle = QStringLiteral("查询门店名称");
    PagedTableView::Rows rows;
    rows.identifier = ChainStoreCell::Identifier;
    rows.height = [](const QJsonValue &record, int width) {
        return ChainStoreCell::rowHeight(record.toObject(), width);
    };
    rows.cell = [this](TableViewCell *reused, const QJsonValue &record, int, int width) -> TableViewCell * {
        // Only this lambda makes cells for the table, and it always makes ChainStoreCell, so the
        // reused cell can be cast statically. The tap is connected once, when the cell is created.
        auto *cell = static_cast<ChainStoreCell *>(reused);
        if (!cell) {
            cell = new ChainStoreCell;
            connect(cell, &ChainStoreCell::tapped, this, &CheckDoorIntegerVC::selectRow);
        }
        cell->setRecord(record.toObject(), width);
        return cell;
    };
    // 107 is the row height for a name 21 high (21 + 85 + 1).
    rows.estimatedHeight = 107;
    installList(config, rows, QStringLiteral("shopNameTableView"));
    GetTerminalIntegetDetail();
}

void CheckDoorIntegerVC::GetTerminalIntegetDetail() {
    list()->loadPlainList();
}

void CheckDoorIntegerVC::clickSearchButton() {
    list()->searchAction();
}

void CheckDoorIntegerVC::selectRow(int row) {
    // Taps on rows outside the records the paging controller holds are ignored.
    if (row < 0 || row >= list()->paging()->count())
        return;
    performSegue(QStringLiteral("to_detail"), list()->paging()->records().at(row).toObject().toVariantMap());
}

void CheckDoorIntegerVC::prepareForSegue(const QString &identifier, ViewController *destination,
                                         const QVariant &sender) {
    if (identifier != QLatin1String("to_detail"))
        return;
    // The record arrives as a variant map and is turned back into a JSON object for the detail
    // screen.
    if (auto *detail = qobject_cast<ChainIntegerDetailVC *>(destination))
        detail->setDict(QJsonObject::fromVariantMap(sender.toMap()));
}
