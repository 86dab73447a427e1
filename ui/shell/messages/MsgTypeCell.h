#pragma once

#include "ui/shell/common/BadgeLabel.h"

#include <QWidget>

class QLabel;

// One row of the message categories: the category's icon, the newest message's sender, time and text, and
// the category's unread count in a red circle.
class MsgTypeCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 104;

    explicit MsgTypeCell(QWidget *parent = nullptr);

    QLabel *typeImageView() const { return m_typeImageView; }
    QLabel *typeName() const { return m_typeName; }
    QLabel *sendPerName() const { return m_sendPerName; }
    QLabel *lastMsgTime() const { return m_lastMsgTime; }
    QLabel *msgContent() const { return m_msgContent; }
    BadgeLabel *msgCount() const { return m_msgCount; }

    // Shows the unread count in the red badge, hidden when it is "0".
    void setUnreadCount(const QString &count);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeUnreadCount();

    QLabel *m_typeImageView;
    QLabel *m_typeName;
    QLabel *m_sendPerName;
    QLabel *m_lastMsgTime;
    QLabel *m_msgContent;
    BadgeLabel *m_msgCount;
};
