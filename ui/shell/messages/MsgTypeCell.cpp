/*
 * Lays out one category row by hand. The constructor builds the icon, the labels and the hidden
 * badge. resizeEvent places them at fixed offsets from the cell's width and its fixed Height, with
 * the text column starting right of the icon.
 */
#include "MsgTypeCell.h"

#include "ui/shell/common/BadgeLabel.h"

#include <QLabel>
#include <QPainter>

namespace {

// Labels let mouse events through, so a press anywhere on the row reaches the cell itself.
QLabel *textLabel(QWidget *parent, const char *name, const QString &style) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

constexpr int IconSize = 60;
constexpr int Margin = 12;

} // namespace

MsgTypeCell::MsgTypeCell(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("msgtypecell"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("MsgTypeCell { background: white; border-bottom: 1px solid #e5e5e5; }"));
    setCursor(Qt::PointingHandCursor);

    m_typeImageView = new QLabel(this);
    m_typeImageView->setObjectName(QStringLiteral("typeImageView"));
    m_typeImageView->setScaledContents(true);
    m_typeImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon stands for the category; the name stays empty.
    m_typeName = textLabel(this, "typeName", QStringLiteral("color: #333333; font-size: 15px;"));
    m_typeName->hide();
    m_sendPerName = textLabel(this, "sendPerName", QStringLiteral("color: #333333; font-size: 16px;"));
    m_lastMsgTime = textLabel(this, "lastMsgTime", QStringLiteral("color: #999999; font-size: 12px;"));
    m_lastMsgTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_msgContent = textLabel(this, "msgContent", QStringLiteral("color: #777777; font-size: 14px;"));
    m_msgContent->setWordWrap(true);
    m_msgContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_msgCount = new BadgeLabel({20, 12, false, 10, QStringLiteral("rgb(225,64,64)")}, this);
    m_msgCount->setObjectName(QStringLiteral("msgCount"));
    m_msgCount->hide();
}

void MsgTypeCell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int w = width();
    // Text starts at 12+60+12 = 84, and the icon is centred in the 104-high row at y (104−60)/2 =
    // 22.
    const int textX = Margin + IconSize + Margin;
    m_typeImageView->setGeometry(Margin, (Height - IconSize) / 2, IconSize, IconSize);
    placeUnreadCount();
    m_typeName->setGeometry(textX, 14, 120, 22);
    // The time keeps a 140-wide right column, and the sender gets the width between the text start
    // and it. A 375-wide row gives the sender 375−84−12−140 = 139.
    m_lastMsgTime->setGeometry(w - Margin - 140, 14, 140, 22);
    m_sendPerName->setGeometry(textX, 14, w - textX - Margin - 140, 22);
    // The content runs from y 42 to 10 above the bottom: 104−42−10 = 52 high.
    m_msgContent->setGeometry(textX, 42, w - textX - Margin, Height - 42 - 10);
}

void MsgTypeCell::setUnreadCount(const QString &count) {
    m_msgCount->setCount(count);
    m_msgCount->setVisible(count != QLatin1String("0"));
}

// At the icon's top right corner; a long count grows over the icon, so the sender's name stays clear.
void MsgTypeCell::placeUnreadCount() {
    // With these numbers the badge goes to (78, 16), 6 right of the icon's right edge and 6 above
    // its top.
    m_msgCount->placeAt(Margin + IconSize + 6, (Height - IconSize) / 2 - 6);
}
