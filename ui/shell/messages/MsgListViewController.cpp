#include "MsgListViewController.h"

#include "MessageCategory.h"
#include "MsgListCell.h"

#include "platform/input/Pasteboard.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/TableView.h"
#include "push/MessageMarkup.h"
#include "store/DatabaseWorker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QUrl>

#include <algorithm>

const QString MsgListViewController::LinkText = QStringLiteral("信息详情");

namespace {

const QString NoLink = QStringLiteral("0");
// What a row with a line or two of text takes, for the rows not yet seen.
constexpr int EstimatedRowHeight = 80;
// The messages read at once when the list appears, more than a screen holds; the rest are read on a worker
// thread, so a category of thousands opens as fast as one of a hundred.
constexpr int FirstRows = 60;

// The messages of the type (the first `limit` of them when it is not negative), and how the reading ended.
struct MessageRows {
    QList<OfMessage> rows;
    DatabaseUtil::ReadResult result = DatabaseUtil::ReadResult::Read;
};
MessageRows readMessages(DatabaseUtil &database, qint64 type, const QString &user, int limit) {
    MessageRows read;
    read.rows = database.SearchMsgWithType(type, user, limit, &read.result);
    return read;
}

} // namespace

MsgListViewController::MsgListViewController(QWidget *parent)
    : ViewController(parent) {}

MsgListViewController::~MsgListViewController() = default;

bool MsgListViewController::isFavourites() const {
    return m_type == MessageCategory::Favourites;
}

void MsgListViewController::viewDidLoad() {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("MsgListViewController { background: white; }"));
    // Lays out a row's text as the row's own label does (style sheet, wrapping), without showing it.
    m_measure = new QLabel(this);
    m_measure->hide();
    m_measure->setWordWrap(true);
    m_measure->setStyleSheet(QStringLiteral("color: black; font-size: 13px;"));
    m_measure->ensurePolished();

    m_msgTableView = new TableView(this);
    m_msgTableView->setObjectName(QStringLiteral("msgTableView"));
    m_msgTableView->viewport()->setAutoFillBackground(false);
    m_msgTableView->setEstimatedRowHeight(EstimatedRowHeight);
    m_msgTableView->setDataSource(this);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("noticeLabel"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setStyleSheet(QStringLiteral("color: #555555; font-size: 14px; padding: 8px 10px;"));
    m_notice->hide();
    layoutList();
}

// Everything runs on the database thread in this order: the first rows are read (the list shows them as soon
// as they come), the category is marked read and the unread count taken, then the rest of the rows are read.
void MsgListViewController::viewWillAppear(bool animated) {
    installStandardBackButton();
    const QString user = MessageCategory::username();
    const qint64 type = m_type;
    readFirstRows();
    MessageCategory::change([type, user](DatabaseUtil &database) { database.UpdateMsgtoIsread(type, user); });
    MessageCategory::RefrechPushBadgeNumber();
}

// The first rows replace the list when they come, unless the list was edited after they were asked for: the
// edit asks for them again, after itself.
void MsgListViewController::readFirstRows() {
    const QString user = MessageCategory::username();
    const qint64 type = m_type;
    const int generation = ++m_rowsGeneration;
    m_readingFirstRows = true;
    m_readingRows = false;
    const int atOnce = rowsReadAtOnce();
    auto first = DatabaseWorker::shared().run(
        [type, user, atOnce](DatabaseUtil &database) { return readMessages(database, type, user, atOnce); });
    DatabaseWorker::then(first, this, [this, generation, atOnce](MessageRows read) {
        if (generation != m_rowsGeneration)
            return;
        m_readingFirstRows = false;
        // The rows shown stay as they are.
        if (read.result != DatabaseUtil::ReadResult::Read) {
            showUnreadable(read.result);
            return;
        }
        hideNotice();
        // Read just before the category is marked read: they are shown as they are about to be stored.
        for (OfMessage &message : read.rows)
            message.unread = 1;
        m_msglistArray = std::move(read.rows);
        reloadData();
        if (m_msglistArray.size() == atOnce)
            loadRemainingRows();
    });
}

// Coming back to the list (from a message's page), the rows down to those in sight are read at once as well,
// so the list shows what it showed.
int MsgListViewController::rowsReadAtOnce() const {
    int lastInSight = -1;
    if (m_msgTableView) {
        for (const TableViewCell *cell : m_msgTableView->visibleCells())
            lastInSight = std::max(lastInSight, cell->row());
    }
    return lastInSight + 1 + FirstRows;
}

void MsgListViewController::loadRemainingRows() {
    const int generation = ++m_rowsGeneration;
    m_readingRows = true;
    const qint64 type = m_type;
    const QString user = MessageCategory::username();
    auto reading = DatabaseWorker::shared().run(
        [type, user](DatabaseUtil &database) { return readMessages(database, type, user, -1); });
    DatabaseWorker::then(reading, this, [this, generation](MessageRows read) {
        if (generation != m_rowsGeneration)
            return;
        m_readingRows = false;
        // The rows shown stay as they are.
        if (read.result != DatabaseUtil::ReadResult::Read) {
            showUnreadable(read.result);
            return;
        }
        takeAllRows(std::move(read.rows));
    });
}

void MsgListViewController::showUnreadable(DatabaseUtil::ReadResult result) {
    m_notice->setText(MessageCategory::unreadableText(result));
    m_notice->show();
    layoutList();
}

void MsgListViewController::hideNotice() {
    if (m_notice->isHidden())
        return;
    m_notice->hide();
    layoutList();
}

// The notice, while it shows, stands above the rows.
void MsgListViewController::layoutList() {
    const int noticeHeight = m_notice->isHidden() ? 0 : m_notice->heightForWidth(width());
    m_notice->setGeometry(0, 0, width(), noticeHeight);
    // A new width measures the rows in sight anew.
    m_msgTableView->setGeometry(0, noticeHeight, width(), height() - noticeHeight);
}

// Every message of the type: the rows shown stay where they are and the rest come after them, unless the
// file changed in the meantime.
void MsgListViewController::takeAllRows(QList<OfMessage> all) {
    const qsizetype shown = m_msglistArray.size();
    bool extendsShown = all.size() >= shown;
    for (qsizetype row = 0; extendsShown && row < shown; ++row)
        extendsShown = all.at(row).keyid == m_msglistArray.at(row).keyid;
    m_msglistArray = std::move(all);
    if (extendsShown && m_msgTableView)
        m_msgTableView->insertRows(int(shown), int(m_msglistArray.size() - shown));
    else
        reloadData();
}

// The rows were edited (and the file with them): a reading that began before reads again, after the edit.
void MsgListViewController::rowsEdited() {
    if (m_readingFirstRows)
        readFirstRows();
    else if (m_readingRows)
        loadRemainingRows();
}

void MsgListViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    if (m_msgTableView)
        layoutList();
}

QString MsgListViewController::DisposeData(const OfMessage &message) {
    const MessageMarkup::ListText list = MessageMarkup::DisposeListData(message.content);
    const QString key = QString::number(message.keyid);
    if (!m_keyDic.contains(key))
        m_keyDic.insert(key, list.urls.value(0, NoLink));
    return list.text;
}

QString MsgListViewController::detailUrl(const QString &address) {
    return address.startsWith(QLatin1String("http")) ? address : QStringLiteral("http://") + address;
}

bool MsgListViewController::isOpenableUrl(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

void MsgListViewController::reloadData() {
    if (!m_msgTableView)
        return;
    m_msgTableView->reloadData();
    emit reloaded();
}

int MsgListViewController::numberOfRows(const TableView *) const {
    return int(m_msglistArray.size());
}

int MsgListViewController::heightForRow(const TableView *, int row, int width) const {
    MsgListCell::setRowText(m_measure, MessageMarkup::DisposeListData(m_msglistArray.at(row).content).text);
    return MsgListCell::rowHeight(m_measure->heightForWidth(MsgListCell::textWidth(width)));
}

TableViewCell *MsgListViewController::cellForRow(TableView *table, int row) {
    auto *cell = static_cast<MsgListCell *>(table->dequeueReusableCell(MsgListCell::Identifier));
    if (!cell) {
        cell = new MsgListCell(m_msgTableView);
        connect(cell, &MsgListCell::tapped, this, &MsgListViewController::didSelectRow);
        connect(cell, &MsgListCell::longPressed, this, &MsgListViewController::longPressAtRow);
        connect(cell, &MsgListCell::starTapped, this, &MsgListViewController::scAction);
    }
    const OfMessage &message = m_msglistArray.at(row);
    const QRect place = table->rectForRow(row);
    cell->setMessage(message, DisposeData(message), row, place.width(),
                     place.height() - MsgListCell::rowHeight(0));
    return cell;
}

QWidget *MsgListViewController::rowView(int row) const {
    return m_msgTableView ? m_msgTableView->cellForRow(row) : nullptr;
}

QLabel *MsgListViewController::rowTextLabel(int row) const {
    auto *cell = qobject_cast<MsgListCell *>(rowView(row));
    return cell ? cell->textLabel() : nullptr;
}

QAbstractButton *MsgListViewController::starButton(int row) const {
    auto *cell = qobject_cast<MsgListCell *>(rowView(row));
    return cell ? cell->starButton() : nullptr;
}

// The row goes from the list, and the rows below it move up.
void MsgListViewController::removeRow(int row) {
    m_msglistArray.removeAt(row);
    if (m_msgTableView)
        m_msgTableView->deleteRows(row, 1);
    rowsEdited();
}

void MsgListViewController::didSelectRow(int row) {
    if (!isRow(row))
        return;
    const QString key = QString::number(m_msglistArray.at(row).keyid);
    if (!m_keyDic.contains(key))
        DisposeData(m_msglistArray.at(row));
    const QString address = m_keyDic.value(key);
    if (address.isEmpty() || address == NoLink)
        return;
    const QString url = detailUrl(address);
    if (!isOpenableUrl(url)) {
        qWarning("message list: a link that is neither http nor https was not opened");
        return;
    }
    performSegue(QStringLiteral("to_msgdetail"), url);
}

void MsgListViewController::prepareForSegue(const QString &identifier, ViewController *destination,
                                            const QVariant &sender) {
    if (identifier == QLatin1String("to_msgdetail"))
        destination->setProperty("webUrl", sender.toString());
}

void MsgListViewController::scAction(int row) {
    if (!isRow(row))
        return;
    const QString user = MessageCategory::username();
    OfMessage &message = m_msglistArray[row];
    if (isFavourites()) {
        uncollectFavourite(row);
        return;
    }
    const int keyid = message.keyid;
    if (message.iscollect != 0) {
        message.iscollect = 0;
        MessageCategory::change([keyid, user](DatabaseUtil &database) {
            database.UpdateMsgWithCollect(keyid, 0, user);
            database.DeleteCollectWithMsgid(keyid, user);
        });
    } else {
        OfMessage copy;
        copy.sender = message.sender;
        copy.msgtitle = message.msgtitle;
        copy.content = message.content;
        copy.stime = message.stime;
        copy.unread = message.unread;
        copy.type = MessageCategory::Favourites;
        copy.iscollect = 1;
        copy.msgid = message.keyid;
        copy.username = user;
        MessageCategory::change([keyid, user, copy](DatabaseUtil &database) {
            database.UpdateMsgWithCollect(keyid, 1, user);
            // A star shown off on a message that has its copy (starred after the rows were read) makes
            // no second one.
            if (!database.HasCollectWithMsgid(keyid, user))
                database.InsertMsg(copy);
        });
        // The row is starred now: a second tap removes the copy instead of writing another.
        message.iscollect = 1;
    }
    if (m_msgTableView)
        m_msgTableView->reloadRows(row, 1);
    rowsEdited();
}

// In the favourites list the row is the copy: it goes, and its source loses the star.
void MsgListViewController::uncollectFavourite(int row) {
    const QString user = MessageCategory::username();
    const OfMessage copy = m_msglistArray.at(row);
    MessageCategory::change([copy, user](DatabaseUtil &database) {
        database.DeleteOfmessageWithid(copy.keyid, user);
        database.UpdateMsgWithCollect(int(copy.msgid), 0, user);
    });
    removeRow(row);
}

void MsgListViewController::longPressAtRow(int row) {
    if (!isRow(row))
        return;
    if (!m_msgOptionsMenu) {
        m_msgOptionsMenu = new MsgOptionsMenu(this);
        m_msgOptionsMenu->setMsgMenuDelegate(this);
    }
    m_msgOptionsMenu->sectionBtnTouch(m_msglistArray.at(row).iscollect);
    m_presseIndex = row;
}

void MsgListViewController::ChooseAtIndex(int index) {
    switch (index) {
    case 0:
        if (isRow(m_presseIndex))
            Pasteboard::setString(MessageMarkup::DisposeData(m_msglistArray.at(m_presseIndex).content));
        break;
    case 1:
        scAction(m_presseIndex);
        break;
    case 2:
    case 3: {
        const bool all = index == 3;
        auto *alert =
            new AlertView(QStringLiteral("提示"),
                          all ? QStringLiteral("确定删除全部消息吗?") : QStringLiteral("确定删除此条信息吗?"),
                          QStringLiteral("取消"), {QStringLiteral("确定")});
        alert->setTag(all ? DeleteAllTag : DeleteOneTag);
        alert->setCallback(
            [this](AlertView *shown, int buttonIndex) { onAlertAnswer(shown->tag(), buttonIndex); }, this);
        alert->show();
        break;
    }
    default:
        break;
    }
}

void MsgListViewController::onAlertAnswer(int tag, int buttonIndex) {
    if (buttonIndex != 1)
        return;
    const QString user = MessageCategory::username();
    if (tag == DeleteOneTag) {
        if (!isRow(m_presseIndex))
            return;
        const OfMessage message = m_msglistArray.at(m_presseIndex);
        const bool favourites = isFavourites();
        MessageCategory::change([message, user, favourites](DatabaseUtil &database) {
            database.DeleteOfmessageWithid(message.keyid, user);
            if (favourites)
                database.UpdateMsgWithCollect(int(message.msgid), 0, user);
        });
        removeRow(m_presseIndex);
    } else if (tag == DeleteAllTag) {
        const bool favourites = isFavourites();
        const qint64 type = m_type;
        MessageCategory::change([type, user, favourites](DatabaseUtil &database) {
            database.DeleteMsgWithType(type, user);
            if (favourites)
                database.UpdateMsgCollectState(user);
        });
        // The older messages still being read are gone from the file: they must not come back while the list
        // leaves.
        ++m_rowsGeneration;
        m_readingFirstRows = false;
        m_readingRows = false;
        if (NavigationController *navigation = navigationController())
            navigation->popViewController(true);
    }
}
