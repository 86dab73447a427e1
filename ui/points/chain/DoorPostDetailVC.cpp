#include "DoorPostDetailVC.h"

#include "ChainList.h"
#include "CollectionRecordCell.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "ui/points/lists/PointsArtwork.h"

DoorPostDetailVC::DoorPostDetailVC(QWidget *parent)
    : ViewController(parent) {}

void DoorPostDetailVC::viewDidLoad() {
    setTitle(QStringLiteral("归集明细"));
    installStandardBackButton();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    auto *search = new BarButtonItem(PointsArtwork::searchItem());
    connect(search, &BarButtonItem::triggered, this, &DoorPostDetailVC::searchAction);
    navigationItem()->setRightBarButtonItem(search);

    ChainList::Config config;
    config.path = QStringLiteral("/mt/api/getListPage");
    config.accountKey = QStringLiteral("shopCode");
    config.filter = ChainList::Filter::DateRange;
    config.plainFailureSeconds = 2.0;
    config.filterFailureSeconds = 1.5;
    config.emptyNoteY = 5;
    m_list = new ChainList(
        config,
        [](const QJsonValue &record, int, int width) -> QWidget * {
            return new CollectionRecordCell(record.toObject(), CollectionRecordCell::Side::Store, width);
        },
        this);
    m_list->tableView()->setObjectName(QStringLiteral("ShopAndDetailTableView"));
    m_list->tableView()->setGeometry(rect());
    m_list->tableView()->show();
    GetIntegerDetail();
}

void DoorPostDetailVC::viewWillDisappear(bool) {
    ProgressHUD::dismiss();
}

void DoorPostDetailVC::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    if (m_list)
        m_list->tableView()->setGeometry(rect());
}

void DoorPostDetailVC::GetIntegerDetail() {
    m_list->loadPlainList();
}

void DoorPostDetailVC::searchAction() {
    m_list->searchAction();
}
