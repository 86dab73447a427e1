#include "GetDetailViewController.h"

#include "ChainList.h"
#include "CollectionRecordCell.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "ui/points/lists/PointsArtwork.h"

GetDetailViewController::GetDetailViewController(QWidget *parent)
    : ViewController(parent) {}

void GetDetailViewController::viewDidLoad() {
    setTitle(QStringLiteral("归集明细"));
    installStandardBackButton();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    auto *search = new BarButtonItem(PointsArtwork::searchItem());
    connect(search, &BarButtonItem::triggered, this, &GetDetailViewController::searchAction);
    navigationItem()->setRightBarButtonItem(search);

    ChainList::Config config;
    config.path = QStringLiteral("/mt/api/getListPage");
    config.accountKey = QStringLiteral("masterCode");
    config.filter = ChainList::Filter::StoreName;
    config.searchTitle = QStringLiteral("查询明细");
    config.plainFailureSeconds = 1.5;
    config.filterFailureSeconds = 2.0;
    config.emptyNoteY = 0;
    m_list = new ChainList(
        config,
        [](const QJsonValue &record, int, int width) -> QWidget * {
            return new CollectionRecordCell(record.toObject(), CollectionRecordCell::Side::Headquarters,
                                            width);
        },
        this);
    m_list->tableView()->setObjectName(QStringLiteral("ShopAndDetailTableView"));
    m_list->tableView()->setGeometry(rect());
    m_list->tableView()->show();
    GetIntegerDetail();
}

void GetDetailViewController::viewWillDisappear(bool) {
    ProgressHUD::dismiss();
}

void GetDetailViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    if (m_list)
        m_list->tableView()->setGeometry(rect());
}

void GetDetailViewController::GetIntegerDetail() {
    m_list->loadPlainList();
}

void GetDetailViewController::searchAction() {
    m_list->searchAction();
}
