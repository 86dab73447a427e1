/*
 * Lays out one row of the message list: a grey background holding the wrapped message text, with a
 * strip below it for the star, the sender and the time. setMessage fills and places everything
 * from the width and text height the list passes in, and stores the row in the star's tag. Taps,
 * long presses and star clicks are emitted with the row only while row() is not negative.
 */
#include "MsgListCell.h"

#include "MsgListViewController.h"
#include "RowPressGesture.h"

#include "store/OfMessage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

const QString MsgListCell::Identifier = QStringLiteral("msgRow");

namespace {

// The star's tag is row + 1000, and a click emits tag − 1000: row 3 is stored as 1003 and emits 3.
constexpr int StarTagBase = 1000;
// The text's margin inside the grey background; the time keeps the same margin from its right edge.
constexpr int RowTextMargin = 5;

// The row text with its first "信息详情" blue and underlined. The text itself stays text: it is escaped
// before the one styled span goes in.
QString styledRowText(const QString &text) {
    const QString &linkText = MsgListViewController::LinkText;
    // setRowText calls this only for texts that contain the link, so at is never −1 here.
    const int at = text.indexOf(linkText);
    const QString link =
        QStringLiteral("<span style=\"color:#0000ff; text-decoration:underline;\">%1</span>").arg(linkText);
    // The parts before and after the link are escaped separately, so a "<" in the message shows as
    // "<" and adds no markup; pre-wrap keeps the message's spaces and line breaks.
    return QStringLiteral("<div style=\"white-space:pre-wrap;\">") + text.left(at).toHtmlEscaped() + link +
           text.mid(at + linkText.size()).toHtmlEscaped() + QStringLiteral("</div>");
}

QLabel *stripLabel(Qt::Alignment alignment, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: #555555; font-size: 12px;"));
    return label;
}

} // namespace

void MsgListCell::setRowText(QLabel *label, const QString &text) {
    // Rich text is used only when the link is present; any other text stays plain and needs no
    // escaping.
    if (text.contains(MsgListViewController::LinkText)) {
        label->setTextFormat(Qt::RichText);
        label->setText(styledRowText(text));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
}

MsgListCell::MsgListCell(QWidget *parent)
    : TableViewCell(Identifier, parent) {
    setObjectName(Identifier);
    // The rows stand on the window colour; the list's white shows only below the last one.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("msgRowBackground"));
    m_background->setAttribute(Qt::WA_StyledBackground);
    m_background->setStyleSheet(QStringLiteral("#msgRowBackground { background: rgb(210,210,210); }"));

    m_text = new QLabel(m_background);
    m_text->setObjectName(QStringLiteral("msgText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setStyleSheet(QStringLiteral("color: black; font-size: 13px;"));
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);

    m_strip = new QWidget(m_background);
    auto *star = new QPushButton(m_strip);
    star->setObjectName(QStringLiteral("starButton"));
    star->setFocusPolicy(Qt::NoFocus);
    star->setCursor(Qt::PointingHandCursor);
    star->setFlat(true);
    star->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    star->setIconSize(QSize(20, 20));
    star->setGeometry(5, 5, 20, 20);
    connect(star, &QPushButton::clicked, this, [this] {
        if (row() >= 0)
            emit starTapped(m_star->property("tag").toInt() - StarTagBase);
    });
    m_star = star;
    m_time = stripLabel(Qt::AlignRight, m_strip);
    m_time->setObjectName(QStringLiteral("msgTime"));
    m_sender = stripLabel(Qt::AlignRight, m_strip);
    m_sender->setObjectName(QStringLiteral("msgSender"));

    auto *gesture = new RowPressGesture(this);
    connect(gesture, &RowPressGesture::tapped, this, [this] {
        if (row() >= 0)
            emit tapped(row());
    });
    connect(gesture, &RowPressGesture::longPressed, this, [this] {
        if (row() >= 0)
            emit longPressed(row());
    });
}

void MsgListCell::setMessage(const OfMessage &message, const QString &text, int row, int width,
                             int textHeight) {
    // The background is inset 5 px on each side: a 375-wide row gives a 365-wide background and
    // 355-wide text.
    const int backgroundWidth = width - 10;
    setRowText(m_text, text);
    m_text->setGeometry(RowTextMargin, RowTextMargin, backgroundWidth - 2 * RowTextMargin, textHeight);

    // The strip starts 10 below the text and is 30 high, which is why the background is textHeight
    // + 40 high.
    m_strip->setGeometry(0, textHeight + 10, backgroundWidth, 30);
    m_star->setProperty("tag", row + StarTagBase);
    m_star->setIcon(QIcon(message.iscollect != 0 ? QStringLiteral(":/images/messages/scstar.png")
                                                 : QStringLiteral(":/images/messages/unscstar.png")));
    // 120 wide, or as wide as a full date and time needs in this font, so it is never cut.
    m_time->setText(message.stime);
    QFont stripFont = m_time->font();
    // Measured at the 12 px the strip's style sheet sets, so the width matches the drawn text.
    stripFont.setPixelSize(12);
    const int timeWidth = std::max(120, QFontMetrics(stripFont).horizontalAdvance(message.stime) + 6);
    // With the 120 minimum in a 365-wide background, the time starts at 240 and the sender, 20 to
    // its left, at 100.
    const int timeLeft = backgroundWidth - RowTextMargin - timeWidth;
    m_time->setGeometry(timeLeft, 2, timeWidth, 25);
    m_sender->setText(message.sender);
    m_sender->setGeometry(timeLeft - 20 - 120, 2, 120, 25);

    m_background->setGeometry(5, 3, backgroundWidth, textHeight + 40);
}

QAbstractButton *MsgListCell::starButton() const {
    return m_star;
}
