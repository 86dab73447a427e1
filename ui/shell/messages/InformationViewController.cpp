#include "InformationViewController.h"

#include "MessageCategory.h"
#include "MsgTypeCell.h"
#include "RowPressGesture.h"

#include "platform/device/NotificationCenter.h"
#include "push/MessageMarkup.h"
#include "store/DatabaseWorker.h"

#include <QLabel>

InformationViewController::InformationViewController(QWidget *parent)
    : ViewController(parent) {}

InformationViewController::~InformationViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void InformationViewController::viewDidLoad() {
    setTitle(QStringLiteral("消息"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("InformationViewController { background: #f2f2f2; }"));

    // At most four rows: the table never scrolls.
    m_tableView = new QWidget(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));

    m_footerLabel = new QLabel(m_tableView);
    m_footerLabel->setObjectName(QStringLiteral("footerLabel"));
    m_footerLabel->setTextFormat(Qt::PlainText);
    m_footerLabel->setAlignment(Qt::AlignCenter);
    m_footerLabel->setStyleSheet(QStringLiteral("color: black;"));
    m_footerLabel->hide();
}

void InformationViewController::viewWillAppear(bool animated) {
    installStandardBackButton();
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("ReloadMsg"),
                                                    [this](const QVariant &) { ReloadMsg(); });
    reloadAll();
    MessageCategory::RefrechPushBadgeNumber();
}

void InformationViewController::viewWillDisappear(bool animated) {
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("ReloadMsg"));
}

QList<OfMessage> InformationViewController::GetLastInfo(DatabaseUtil &database, const QString &user) {
    QList<OfMessage> rows;
    for (qint64 type = 1; type <= 3; ++type)
        rows.append(database.SearchLastMsgWithType(type, user));
    rows.append(database.SearchCollectMsg(user));
    return rows;
}

QStringList InformationViewController::GetUnreadWithType(DatabaseUtil &database, const QString &user) {
    QStringList counts;
    for (qint64 type = 1; type <= 4; ++type)
        counts.append(QString::number(database.SearchuUreadMsgCount(user, type)));
    return counts;
}

// The rows and the unread counts are read on the database thread, after every change made before; the
// screen shows them when they come.
void InformationViewController::reloadAll() {
    const QString user = MessageCategory::username();
    auto reading = DatabaseWorker::shared().run([user](DatabaseUtil &database) {
        return std::pair{GetLastInfo(database, user), GetUnreadWithType(database, user)};
    });
    DatabaseWorker::then(reading, this, [this](const std::pair<QList<OfMessage>, QStringList> &read) {
        m_rows = read.first;
        m_unreadCounts = read.second;
        updateFooter();
        reloadTable();
    });
}

void InformationViewController::updateFooter() {
    if (m_rows.isEmpty()) {
        m_footerLabel->setText(QStringLiteral("暂无消息"));
        m_footerLabel->show();
    } else {
        m_footerLabel->hide();
        m_footerLabel->clear();
    }
}

void InformationViewController::reloadTable() {
    for (MsgTypeCell *cell : std::as_const(m_cells))
        cell->deleteLater();
    m_cells.clear();
    for (int row = 0; row < int(m_rows.size()); ++row) {
        auto *cell = new MsgTypeCell(m_tableView);
        configureCell(cell, m_rows.at(row));
        auto *gesture = new RowPressGesture(cell);
        connect(gesture, &RowPressGesture::tapped, this, [this, row] { didSelectRow(row); });
        connect(gesture, &RowPressGesture::longPressed, this, [this, row] { longPressAtRow(row); });
        cell->show();
        m_cells.append(cell);
    }
    layoutRows();
    emit reloaded();
}

void InformationViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    layoutRows();
}

void InformationViewController::layoutRows() {
    if (!m_tableView)
        return;
    const int w = width();
    m_tableView->setGeometry(0, 0, w, height());
    m_footerLabel->setGeometry(0, 0, w, 30);
    for (int row = 0; row < int(m_cells.size()); ++row)
        m_cells[row]->setGeometry(0, row * RowHeight, w, RowHeight);
}

// A row shows its message's own category: the rows of empty categories are left out, so the row number
// says nothing about the category.
void InformationViewController::configureCell(MsgTypeCell *cell, const OfMessage &message) const {
    cell->typeImageView()->setPixmap(QPixmap(MessageCategory::icon(message.type)));
    cell->lastMsgTime()->setText(message.stime);
    cell->msgContent()->setText(MessageMarkup::DisposeData(message.content));
    cell->sendPerName()->setText(message.sender);
    const QString count = m_unreadCounts.value(int(message.type) - 1, QStringLiteral("0"));
    cell->setUnreadCount(count);
}

void InformationViewController::didSelectRow(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return;
    performSegue(QStringLiteral("to_msglist"), row);
}

void InformationViewController::prepareForSegue(const QString &identifier, ViewController *destination,
                                                const QVariant &sender) {
    if (identifier != QLatin1String("to_msglist"))
        return;
    const int row = sender.toInt();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const qint64 type = m_rows.at(row).type;
    destination->setProperty("type", type);
    destination->setTitle(MessageCategory::name(type));
}

void InformationViewController::longPressAtRow(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_pressedRow = row;
    m_confirmText = QStringLiteral("您确定清空%1吗?").arg(MessageCategory::name(m_rows.at(row).type));
    if (!m_alertViewUtil) {
        m_alertViewUtil = new AlertViewUtil(this);
        m_alertViewUtil->setDelegate(this);
    }
    m_alertViewUtil->BtnTouchShow(QStringLiteral("清空"), m_confirmText, true);
}

void InformationViewController::RightButtonAction() {
    if (m_pressedRow < 0 || m_pressedRow >= int(m_rows.size()))
        return;
    const qint64 type = m_rows.at(m_pressedRow).type;
    const QString user = MessageCategory::username();
    MessageCategory::change([type, user](DatabaseUtil &database) {
        database.DeleteMsgWithType(type, user);
        // No favourite is left, so no message is starred any more.
        if (type == MessageCategory::Favourites)
            database.UpdateMsgCollectState(user);
    });
    reloadAll();
    // Emptying a category can take its unread messages with it.
    MessageCategory::RefrechPushBadgeNumber();
}

void InformationViewController::ReloadMsg() {
    reloadAll();
}
