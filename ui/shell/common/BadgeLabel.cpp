/*
 * A badge whose colour, shape and size follow its text: an empty text makes it transparent, and
 * fit() sizes it from the text's width at the style's font, anchored at a right edge and top.
 */
#include "BadgeLabel.h"

#include <algorithm>
#include <climits>

BadgeLabel::BadgeLabel(const Style &style, QWidget *parent)
    : QLabel(parent)
    , m_style(style) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // Clicks pass through the badge to whatever it sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = this->font();
    font.setBold(style.bold);
    setFont(font);
    applyColour();
}

void BadgeLabel::setCount(const QString &text) {
    setText(text);
    applyColour();
    fit();
}

void BadgeLabel::placeAt(int right, int top) {
    m_right = right;
    m_top = top;
    fit();
}

void BadgeLabel::applyColour() {
    const QString background = text().isEmpty() ? QStringLiteral("transparent") : m_style.colour;
    // A radius of half the diameter makes a circle when width equals height; for example a
    // 20-pixel diameter gives radius 10.
    setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: %2px;")
                      .arg(background)
                      .arg(m_style.diameter / 2));
}

// Never narrower than the circle. A count too long for the room left of the badge's right edge is set
// smaller rather than cut.
void BadgeLabel::fit() {
    const int padding = m_style.padding;
    QFont font = this->font();
    font.setPixelSize(m_style.fontPixelSize);
    int textWidth = QFontMetrics(font).horizontalAdvance(text());
    // The room is m_right, the distance from the parent's left edge; without a laid-out parent the
    // room is unlimited.
    const int room = parentWidget() && parentWidget()->width() > 0 ? m_right : INT_MAX;
    if (textWidth + padding > room && textWidth > 0) {
        // The font shrinks in proportion: size 12, padding 10, room 40 and text 45 wide give
        // 12*30/45 = 8 pixels, never below 1.
        font.setPixelSize(std::max(1, m_style.fontPixelSize * (room - padding) / textWidth));
        textWidth = QFontMetrics(font).horizontalAdvance(text());
    }
    setFont(font);
    // Short counts stay round: a 7-pixel digit plus 10 padding is 17, widened to the 20 diameter.
    const int width = std::max(m_style.diameter, textWidth + padding);
    setGeometry(m_right - width, m_top, width, m_style.diameter);
}
