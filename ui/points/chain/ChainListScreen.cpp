/*
 * Base for the chain screens. A subclass calls setUpPage for the white titled page with its search
 * item, then installList to make the ChainList whose table covers the page. The table is resized
 * along with the page, and the HUD is dismissed when the screen is about to disappear.
 */
#include "ChainListScreen.h"

#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationItem.h"
#include "ui/points/lists/PointsArtwork.h"

ChainListScreen::ChainListScreen(QWidget *parent)
    : ViewController(parent) {}

void ChainListScreen::setUpPage(const QString &title, const std::function<void()> &onSearch) {
    setTitle(title);
    installStandardBackButton();
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    auto *search = new BarButtonItem(PointsArtwork::searchItem());
    connect(search, &BarButtonItem::triggered, this, onSearch);
    navigationItem()->setRightBarButtonItem(search);
}

void ChainListScreen::installList(const ChainList::Config &config, PagedTableView::Rows rows,
                                  const QString &tableName) {
    // The screen is the table's parent, and the ChainList is a QObject child of it, so both go
    // when the screen goes.
    m_list = new ChainList(config, std::move(rows), this);
    m_list->tableView()->setObjectName(tableName);
    // rect() is the page's size at install time; resizeEvent keeps the table matching it
    // afterwards.
    m_list->tableView()->setGeometry(rect());
    m_list->tableView()->show();
}

void ChainListScreen::viewWillDisappear(bool) {
    ProgressHUD::dismiss();
}

void ChainListScreen::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    if (m_list)
        m_list->tableView()->setGeometry(rect());
}
