#include "CheckDoorIntegerVC.h"

#include "ChainIntegerDetailVC.h"
#include "ChainList.h"
#include "ChainStoreCell.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "ui/points/lists/PagingController.h"
#include "ui/points/lists/PointsArtwork.h"

CheckDoorIntegerVC::CheckDoorIntegerVC(QWidget *parent)
    : ViewController(parent) {}

void CheckDoorIntegerVC::viewDidLoad() {
    setTitle(QStringLiteral("门店积分"));
    installStandardBackButton();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    auto *search = new BarButtonItem(PointsArtwork::searchItem());
    connect(search, &BarButtonItem::triggered, this, &CheckDoorIntegerVC::clickSearchButton);
    navigationItem()->setRightBarButtonItem(search);

    ChainList::Config config;
    config.path = QStringLiteral("/mt/api/getShopListPage");
    config.accountKey = QStringLiteral("shopCode");
    config.filter = ChainList::Filter::StoreName;
    config.searchTitle = QStringLiteral("查询门店名称");
    m_list = new ChainList(
        config,
        [this](const QJsonValue &record, int row, int width) -> QWidget * {
            auto *cell = new ChainStoreCell(record.toObject(), row, width);
            connect(cell, &ChainStoreCell::tapped, this, &CheckDoorIntegerVC::selectRow);
            return cell;
        },
        this);
    m_list->tableView()->setObjectName(QStringLiteral("shopNameTableView"));
    m_list->tableView()->setGeometry(rect());
    m_list->tableView()->show();
    GetTerminalIntegetDetail();
}

void CheckDoorIntegerVC::viewWillDisappear(bool) {
    ProgressHUD::dismiss();
}

void CheckDoorIntegerVC::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    if (m_list)
        m_list->tableView()->setGeometry(rect());
}

void CheckDoorIntegerVC::GetTerminalIntegetDetail() {
    m_list->loadPlainList();
}

void CheckDoorIntegerVC::clickSearchButton() {
    m_list->searchAction();
}

void CheckDoorIntegerVC::selectRow(int row) {
    if (row < 0 || row >= m_list->paging()->count())
        return;
    performSegue(QStringLiteral("to_detail"), m_list->paging()->records().at(row).toObject().toVariantMap());
}

void CheckDoorIntegerVC::prepareForSegue(const QString &identifier, ViewController *destination,
                                         const QVariant &sender) {
    if (identifier != QLatin1String("to_detail"))
        return;
    if (auto *detail = qobject_cast<ChainIntegerDetailVC *>(destination))
        detail->setDict(QJsonObject::fromVariantMap(sender.toMap()));
}
