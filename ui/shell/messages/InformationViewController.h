#pragma once

#include "AlertViewUtil.h"

#include "platform/screens/ViewController.h"
#include "store/DatabaseUtil.h"
#include "store/OfMessage.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class MsgTypeCell;
class QLabel;

// The message centre: one row per category that holds messages (points, activity, other, favourites) with
// its newest message and unread count. A tap opens the category's list; a long press offers to empty it.
// New messages show while the screen is open. Messages that cannot be read (a file another program holds)
// are said to be so under the rows shown, never taken for no messages, and read again at the next appearance
// or message.
class InformationViewController : public ViewController, public AlertViewUtilDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 104;

    explicit InformationViewController(QWidget *parent = nullptr);
    ~InformationViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;

    // Rows: the newest message of types 1, 2 and 3 and the newest favourite, each only when there is one.
    // Both reads stop at the first read that fails, and `result` says how they ended.
    static QList<OfMessage> GetLastInfo(DatabaseUtil &database, const QString &user,
                                        DatabaseUtil::ReadResult *result = nullptr);
    // The unread counts of types 1 to 4 as text.
    static QStringList GetUnreadWithType(DatabaseUtil &database, const QString &user,
                                         DatabaseUtil::ReadResult *result = nullptr);
    // Row actions.
    void didSelectRow(int row);
    void longPressAtRow(int row);
    // AlertViewUtilDelegate: empties the category of the row pressed last.
    void RightButtonAction() override;
    // "ReloadMsg": a message arrived.
    void ReloadMsg();

    QList<OfMessage> rows() const { return m_rows; }
    QStringList unreadCounts() const { return m_unreadCounts; }
    QString confirmText() const { return m_confirmText; }
    MsgTypeCell *cellAt(int row) const { return m_cells.value(row); }
    QLabel *footerLabel() const { return m_footerLabel; }
    QWidget *tableView() const { return m_tableView; }
    AlertViewUtil *alertViewUtil() const { return m_alertViewUtil; }

signals:
    void reloaded(); // the rows were shown anew (tests wait for it)

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutRows();
    void reloadAll();
    void updateFooter(DatabaseUtil::ReadResult result);
    void reloadTable();
    void configureCell(MsgTypeCell *cell, const OfMessage &message) const;

    QList<OfMessage> m_rows;
    QStringList m_unreadCounts;
    QList<MsgTypeCell *> m_cells;
    int m_pressedRow = -1;
    QString m_confirmText;
    QWidget *m_tableView = nullptr;
    QLabel *m_footerLabel = nullptr;
    QPointer<AlertViewUtil> m_alertViewUtil;
};
