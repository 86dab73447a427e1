#include "MsgListViewController.h"

#include "MessageCategory.h"
#include "RowPressGesture.h"

#include "platform/input/Pasteboard.h"
#include "platform/overlays/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "push/MessageMarkup.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>

const QString MsgListViewController::LinkText = QStringLiteral("信息详情");

namespace {

constexpr int StarTagBase = 1000;
const QString NoLink = QStringLiteral("0");

// The row text with its first "信息详情" blue and underlined. The text itself stays text: it is escaped
// before the one styled span goes in.
QString styledRowText(const QString &text) {
    const int at = text.indexOf(MsgListViewController::LinkText);
    const QString link = QStringLiteral("<span style=\"color:#0000ff; text-decoration:underline;\">%1</span>")
                             .arg(MsgListViewController::LinkText);
    return QStringLiteral("<div style=\"white-space:pre-wrap;\">") + text.left(at).toHtmlEscaped() + link +
           text.mid(at + MsgListViewController::LinkText.size()).toHtmlEscaped() + QStringLiteral("</div>");
}

QLabel *stripLabel(const QString &text, Qt::Alignment alignment, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: #555555; font-size: 12px;"));
    return label;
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
    m_msgTableView = new QScrollArea(this);
    m_msgTableView->setObjectName(QStringLiteral("msgTableView"));
    m_msgTableView->setFrameShape(QFrame::NoFrame);
    m_msgTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_msgTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_msgTableView->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_msgTableView->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("msgTableContent"));
    m_content->setAutoFillBackground(false);
    m_msgTableView->setWidget(m_content);
    m_msgTableView->setGeometry(rect());
}

void MsgListViewController::viewWillAppear(bool animated) {
    installStandardBackButton();
    const QString user = MessageCategory::username();
    m_database.UpdateMsgtoIsread(m_type, user);
    MessageCategory::RefrechPushBadgeNumber(m_database);
    m_msglistArray = m_database.SearchMsgWithType(m_type, user);
    reloadData();
}

void MsgListViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    if (!m_msgTableView)
        return;
    m_msgTableView->setGeometry(rect());
    // The rows' heights follow their text's wrapping, so a new width lays them out anew.
    if (width() != m_laidOutWidth)
        reloadData();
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
    if (!m_content)
        return;
    for (QWidget *row : std::as_const(m_rowViews))
        row->deleteLater();
    m_rowViews.clear();
    m_laidOutWidth = width();
    int y = 0;
    for (int row = 0; row < int(m_msglistArray.size()); ++row) {
        QWidget *view = makeRow(row, m_laidOutWidth);
        view->move(0, y);
        view->show();
        y += view->height();
        m_rowViews.append(view);
    }
    m_content->resize(m_laidOutWidth, y);
    emit reloaded();
}

QWidget *MsgListViewController::makeRow(int row, int width) {
    const OfMessage &message = m_msglistArray.at(row);
    const QString text = DisposeData(message);

    auto *view = new QWidget(m_content);
    view->setObjectName(QStringLiteral("msgRow"));
    auto *background = new QWidget(view);
    background->setObjectName(QStringLiteral("msgRowBackground"));
    background->setAttribute(Qt::WA_StyledBackground);
    background->setStyleSheet(QStringLiteral("#msgRowBackground { background: rgb(210,210,210); }"));
    const int bgWidth = width - 10;

    auto *label = new QLabel(background);
    label->setObjectName(QStringLiteral("msgText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setStyleSheet(QStringLiteral("color: black; font-size: 13px;"));
    if (text.contains(LinkText)) {
        label->setTextFormat(Qt::RichText);
        label->setText(styledRowText(text));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // The style sheet's font size counts only once the label is polished: measured before, a line that
    // wraps at 13 px would get no room and be cut.
    label->ensurePolished();
    const int labelWidth = bgWidth - 10;
    const int textHeight = label->heightForWidth(labelWidth);
    label->setGeometry(5, 5, labelWidth, textHeight);

    auto *strip = new QWidget(background);
    strip->setGeometry(0, textHeight + 10, bgWidth, 30);
    auto *star = new QPushButton(strip);
    star->setObjectName(QStringLiteral("starButton"));
    star->setProperty("tag", row + StarTagBase);
    star->setFocusPolicy(Qt::NoFocus);
    star->setCursor(Qt::PointingHandCursor);
    star->setFlat(true);
    star->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    star->setIcon(QIcon(message.iscollect != 0 ? QStringLiteral(":/images/messages/scstar.png")
                                               : QStringLiteral(":/images/messages/unscstar.png")));
    star->setIconSize(QSize(20, 20));
    star->setGeometry(5, 5, 20, 20);
    connect(star, &QPushButton::clicked, this,
            [this, star] { scAction(star->property("tag").toInt() - StarTagBase); });

    // 120 wide, or as wide as a full date and time needs in this font, so it is never cut.
    QLabel *time = stripLabel(message.stime, Qt::AlignRight, strip);
    time->setObjectName(QStringLiteral("msgTime"));
    QFont stripFont = time->font();
    stripFont.setPixelSize(12);
    const int timeWidth = std::max(120, QFontMetrics(stripFont).horizontalAdvance(message.stime) + 6);
    time->setGeometry(bgWidth - timeWidth, 2, timeWidth, 25);
    QLabel *sender = stripLabel(message.sender, Qt::AlignRight, strip);
    sender->setObjectName(QStringLiteral("msgSender"));
    sender->setGeometry(bgWidth - timeWidth - 20 - 120, 2, 120, 25);

    background->setGeometry(5, 3, bgWidth, textHeight + 40);
    view->resize(width, textHeight + 40 + 6);

    auto *gesture = new RowPressGesture(view, m_msgTableView);
    connect(gesture, &RowPressGesture::tapped, this, [this, row] { didSelectRow(row); });
    connect(gesture, &RowPressGesture::longPressed, this, [this, row] { longPressAtRow(row); });
    return view;
}

QLabel *MsgListViewController::rowTextLabel(int row) const {
    QWidget *view = rowView(row);
    return view ? view->findChild<QLabel *>(QStringLiteral("msgText")) : nullptr;
}

QAbstractButton *MsgListViewController::starButton(int row) const {
    QWidget *view = rowView(row);
    return view ? view->findChild<QAbstractButton *>(QStringLiteral("starButton")) : nullptr;
}

void MsgListViewController::didSelectRow(int row) {
    if (!isRow(row))
        return;
    const QString address = m_keyDic.value(QString::number(m_msglistArray.at(row).keyid));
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
    } else if (message.iscollect != 0) {
        m_database.UpdateMsgWithCollect(message.keyid, 0, user);
        message.iscollect = 0;
        m_database.DeleteCollectWithMsgid(message.keyid, user);
    } else {
        m_database.UpdateMsgWithCollect(message.keyid, 1, user);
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
        m_database.InsertMsg(copy);
        // The row is starred now: a second tap removes the copy instead of writing another.
        message.iscollect = 1;
    }
    reloadData();
}

// In the favourites list the row is the copy: it goes, and its source loses the star.
void MsgListViewController::uncollectFavourite(int row) {
    const QString user = MessageCategory::username();
    const OfMessage copy = m_msglistArray.takeAt(row);
    m_database.DeleteOfmessageWithid(copy.keyid, user);
    m_database.UpdateMsgWithCollect(int(copy.msgid), 0, user);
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
        const OfMessage message = m_msglistArray.takeAt(m_presseIndex);
        m_database.DeleteOfmessageWithid(message.keyid, user);
        if (isFavourites())
            m_database.UpdateMsgWithCollect(int(message.msgid), 0, user);
        reloadData();
    } else if (tag == DeleteAllTag) {
        m_database.DeleteMsgWithType(m_type, user);
        if (isFavourites())
            m_database.UpdateMsgCollectState(user);
        if (NavigationController *navigation = navigationController())
            navigation->popViewController(true);
    }
}
