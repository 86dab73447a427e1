/*
 * Builds the message centre from readings made on the database thread. reloadAll reads the newest
 * message of each category and the unread counts. On the screen's side it keeps them only when the
 * whole reading succeeded, then sets the footer and rebuilds one cell per row. Each appearance
 * registers for "ReloadMsg" and reloads. A tap hands the row to the segue, while a long press
 * stores the row and asks the reused alert, whose "确定" empties that category and reloads.
 */
#include "InformationViewController.h"

#include "MessageCategory.h"
#include "MsgTypeCell.h"
#include "RowPressGesture.h"

#include "platform/device/NotificationCenter.h"
#include "push/MessageMarkup.h"
#include "store/DatabaseWorker.h"

#include <QLabel>

namespace {
// What the centre reads in one go, and how the reading ended.
struct CentreReading {
    QList<OfMessage> rows;
    QStringList unreadCounts;
    DatabaseUtil::ReadResult result = DatabaseUtil::ReadResult::Read;
};
} // namespace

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
    m_footerLabel->setWordWrap(true);
    m_footerLabel->setStyleSheet(QStringLiteral("color: black;"));
    // Hidden until updateFooter has a reading to report.
    m_footerLabel->hide();
}

void InformationViewController::viewWillAppear(bool animated) {
    installStandardBackButton();
    // Added on each appearance and removed in viewWillDisappear, so a message that arrives while
    // the screen is hidden does not reload it.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("ReloadMsg"),
                                                    [this](const QVariant &) { ReloadMsg(); });
    reloadAll();
    MessageCategory::RefrechPushBadgeNumber();
}

void InformationViewController::viewWillDisappear(bool animated) {
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("ReloadMsg"));
}

// Each read of a held file waits out the busy timeout: after the first that fails, the others are not made.
QList<OfMessage> InformationViewController::GetLastInfo(DatabaseUtil &database, const QString &user,
                                                        DatabaseUtil::ReadResult *result) {
    auto read = DatabaseUtil::ReadResult::Read;
    QList<OfMessage> rows;
    // Types 1 to 3 in order, stopping after the first read that is not Read: a failure at type 2
    // keeps only type 1's rows and skips the favourites.
    for (qint64 type = 1; type <= 3 && read == DatabaseUtil::ReadResult::Read; ++type)
        rows.append(database.SearchLastMsgWithType(type, user, &read));
    if (read == DatabaseUtil::ReadResult::Read)
        rows.append(database.SearchCollectMsg(user, &read));
    if (result)
        *result = read;
    return rows;
}

QStringList InformationViewController::GetUnreadWithType(DatabaseUtil &database, const QString &user,
                                                         DatabaseUtil::ReadResult *result) {
    auto read = DatabaseUtil::ReadResult::Read;
    QStringList counts;
    // One count per type, so a count's index is its type less one; a failed read leaves the list
    // short.
    for (qint64 type = 1; type <= 4 && read == DatabaseUtil::ReadResult::Read; ++type)
        counts.append(QString::number(database.SearchuUreadMsgCount(user, type, &read)));
    if (result)
        *result = read;
    return counts;
}

// The rows and the unread counts are read on the database thread, after every change made before; the
// screen shows them when they come. A reading that fails leaves the rows shown as they are.
void InformationViewController::reloadAll() {
    const QString user = MessageCategory::username();
    // The user is captured by value, so the database thread reads the account that was logged in
    // when the reload began.
    auto reading = DatabaseWorker::shared().run([user](DatabaseUtil &database) {
        CentreReading read;
        read.rows = GetLastInfo(database, user, &read.result);
        // After a failed row read the counts are not read, and the reading is then dropped below.
        if (read.result == DatabaseUtil::ReadResult::Read)
            read.unreadCounts = GetUnreadWithType(database, user, &read.result);
        return read;
    });
    DatabaseWorker::then(reading, this, [this](const CentreReading &read) {
        // Only a complete reading replaces the rows and counts; otherwise the old rows are rebuilt
        // and the footer reports the failure beneath them.
        if (read.result == DatabaseUtil::ReadResult::Read) {
            m_rows = read.rows;
            m_unreadCounts = read.unreadCounts;
        }
        updateFooter(read.result);
        reloadTable();
    });
}

// Under the rows: "暂无消息" when there are none, or that they cannot be read now.
void InformationViewController::updateFooter(DatabaseUtil::ReadResult result) {
    if (result != DatabaseUtil::ReadResult::Read) {
        m_footerLabel->setText(MessageCategory::unreadableText(result));
        m_footerLabel->show();
    } else if (m_rows.isEmpty()) {
        m_footerLabel->setText(QStringLiteral("暂无消息"));
        m_footerLabel->show();
    } else {
        m_footerLabel->hide();
        // Cleared as well as hidden, so the heightForWidth call in layoutRows measures no old
        // text.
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
        // The row is captured when the cell is built; the handlers check it against m_rows again.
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
    // The footer sits just under the last row and is at least 30 high: with two rows it starts at
    // y 208.
    m_footerLabel->setGeometry(0, int(m_cells.size()) * RowHeight, w,
                               std::max(30, m_footerLabel->heightForWidth(w)));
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
    // Counts are indexed by type, not by row, so a favourites row (type 4) takes index 3. A
    // missing count, as before the first complete reading, shows "0".
    const QString count = m_unreadCounts.value(int(message.type) - 1, QStringLiteral("0"));
    cell->setUnreadCount(count);
}

void InformationViewController::didSelectRow(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // The row reaches prepareForSegue as the sender.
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
    // The list receives the category as its "type" property, and its name as its title.
    destination->setProperty("type", type);
    destination->setTitle(MessageCategory::name(type));
}

void InformationViewController::longPressAtRow(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // Kept so that RightButtonAction acts on this row once "确定" is pressed.
    m_pressedRow = row;
    m_confirmText = QStringLiteral("您确定清空%1吗?").arg(MessageCategory::name(m_rows.at(row).type));
    // Made on the first long press and reused after that, with the screen as both its parent and
    // its delegate.
    if (!m_alertViewUtil) {
        m_alertViewUtil = new AlertViewUtil(this);
        m_alertViewUtil->setDelegate(this);
    }
    m_alertViewUtil->BtnTouchShow(QStringLiteral("清空"), m_confirmText, true);
}

void InformationViewController::RightButtonAction() {
    // The rows may have been reloaded since the long press, so the index is checked against them
    // again.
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
    // Queued after the deletion on the same thread, so this reading already sees the category
    // emptied.
    reloadAll();
    // Emptying a category can take its unread messages with it.
    MessageCategory::RefrechPushBadgeNumber();
}

void InformationViewController::ReloadMsg() {
    reloadAll();
}
