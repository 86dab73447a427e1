#pragma once

#include "platform/screens/TableViewCell.h"

class OfMessage;
class QAbstractButton;
class QLabel;

// One message of a category's list: its text on a grey panel (the first "信息详情" blue and underlined), and
// a strip below with the favourite star, the sender and the time. A tap, a long press or a star tap reports
// the row the cell shows; a press that moves drags the list, which scrolls itself.
class MsgListCell : public TableViewCell {
    Q_OBJECT
public:
    static const QString Identifier; // "msgRow"

    explicit MsgListCell(QWidget *parent = nullptr);

    // The row's height for a text of that height.
    static int rowHeight(int textHeight) { return textHeight + 46; }
    // The width the text wraps at in a row of the width.
    static int textWidth(int rowWidth) { return rowWidth - 20; }
    // Sets up a label to show the row text: rich text with its first link styled, or plain text.
    static void setRowText(QLabel *label, const QString &text);

    void setMessage(const OfMessage &message, const QString &text, int row, int width, int textHeight);

    QLabel *textLabel() const { return m_text; }
    QAbstractButton *starButton() const;

signals:
    void tapped(int row);
    void longPressed(int row);
    void starTapped(int row);

private:
    QWidget *m_background;
    QLabel *m_text;
    QWidget *m_strip;
    QAbstractButton *m_star;
    QLabel *m_time;
    QLabel *m_sender;
};
