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
    installList(
        config,
        [this](const QJsonValue &record, int row, int width) -> QWidget * {
            auto *cell = new ChainStoreCell(record.toObject(), row, width);
            connect(cell, &ChainStoreCell::tapped, this, &CheckDoorIntegerVC::selectRow);
            return cell;
        },
        QStringLiteral("shopNameTableView"));
    GetTerminalIntegetDetail();
}

void CheckDoorIntegerVC::GetTerminalIntegetDetail() {
    list()->loadPlainList();
}

void CheckDoorIntegerVC::clickSearchButton() {
    list()->searchAction();
}

void CheckDoorIntegerVC::selectRow(int row) {
    if (row < 0 || row >= list()->paging()->count())
        return;
    performSegue(QStringLiteral("to_detail"), list()->paging()->records().at(row).toObject().toVariantMap());
}

void CheckDoorIntegerVC::prepareForSegue(const QString &identifier, ViewController *destination,
                                         const QVariant &sender) {
    if (identifier != QLatin1String("to_detail"))
        return;
    if (auto *detail = qobject_cast<ChainIntegerDetailVC *>(destination))
        detail->setDict(QJsonObject::fromVariantMap(sender.toMap()));
}
