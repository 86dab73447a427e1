/*
 * Draws one line of text in two colours: head() is the first tailFrom characters, painted in
 * black, and tail() is the rest, painted in m_tailColour starting where the head's measured width
 * ends.
 */
#include "TwoToneLabel.h"

#include <QPainter>

TwoToneLabel::TwoToneLabel(const QString &text, int tailFrom, int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_tailFrom(tailFrom) {
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    setFont(font);
}

void TwoToneLabel::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QString TwoToneLabel::head() const {
    // tailFrom counts UTF-16 units. With "积分：120" and 3, the head is "积分：" and the tail is "120".
    // A text of 3 or fewer units is all head, and its tail is empty.
    return m_text.size() > m_tailFrom ? m_text.left(m_tailFrom) : m_text;
}

QString TwoToneLabel::tail() const {
    return m_text.size() > m_tailFrom ? m_text.mid(m_tailFrom) : QString();
}

void TwoToneLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    const QString first = head();
    const QRect area = rect();
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, first);
    const int offset = painter.fontMetrics().horizontalAdvance(first);
    painter.setPen(m_tailColour);
    painter.drawText(area.adjusted(offset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     tail());
}
