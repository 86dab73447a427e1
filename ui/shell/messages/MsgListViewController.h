#pragma once

#include "MsgOptionsMenu.h"

#include "platform/screens/TableView.h"
#include "platform/screens/TableViewDataSource.h"
#include "platform/screens/ViewController.h"
#include "store/DatabaseUtil.h"
#include "store/OfMessage.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAbstractButton;
class QLabel;

// The messages of one category, newest first. A tap on a message with a link opens the link's page; the
// star makes or removes the message's favourite copy; a long press offers copy, star, delete and delete all.
// Opening the list marks its messages read. The newest messages are read at once and the rest on a worker
// thread; only the messages in sight have rows, and a star or a delete changes the rows it touches. Messages
// that cannot be read (a file another program holds) are said to be so, and read again at the next
// appearance.
class MsgListViewController : public ViewController,
                              public MsgMenuChooseDelegate,
                              private TableViewDataSource {
    Q_OBJECT
    // Set before the list opens: 1 points, 2 activity, 3 other, 4 favourites.
    Q_PROPERTY(qint64 type READ type WRITE setType)
public:
    static constexpr int DeleteOneTag = 200;
    static constexpr int DeleteAllTag = 201;
    static const QString LinkText; // "信息详情"

    explicit MsgListViewController(QWidget *parent = nullptr);
    ~MsgListViewController() override;

    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;

    // The row's text: line breaks as line feeds and each link reading "信息详情". Remembers the message's
    // first link address (or "0" without one) in keyDic, once for the life of the screen.
    QString DisposeData(const OfMessage &message);
    // The page address of a link: as it stands when it begins with "http", else "http://" in front.
    static QString detailUrl(const QString &address);
    // Whether the page of that address may open: only http and https, with a host.
    static bool isOpenableUrl(const QString &url);

    // Row actions.
    void didSelectRow(int row);
    void scAction(int row); // the star
    void longPressAtRow(int row);
    // MsgMenuChooseDelegate
    void ChooseAtIndex(int index) override;

    QList<OfMessage> msglistArray() const { return m_msglistArray; }
    QHash<QString, QString> keyDic() const { return m_keyDic; }
    int presseIndex() const { return m_presseIndex; }
    TableView *msgTableView() const { return m_msgTableView; }
    // Says that the messages cannot be read now; hidden while they can.
    QLabel *noticeLabel() const { return m_notice; }
    MsgOptionsMenu *msgOptionsMenu() const { return m_msgOptionsMenu; }
    // The widgets of a row in sight (null otherwise).
    QWidget *rowView(int row) const;
    QLabel *rowTextLabel(int row) const;
    QAbstractButton *starButton(int row) const;

signals:
    void reloaded(); // the rows were shown anew (tests wait for it)

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int numberOfRows(const TableView *table) const override;
    int heightForRow(const TableView *table, int row, int width) const override;
    TableViewCell *cellForRow(TableView *table, int row) override;

    void reloadData();
    void readFirstRows();
    int rowsReadAtOnce() const;
    void showUnreadable(DatabaseUtil::ReadResult result);
    void hideNotice();
    void layoutList();
    void loadRemainingRows();
    void takeAllRows(QList<OfMessage> all);
    void rowsEdited();
    void removeRow(int row);
    void uncollectFavourite(int row);
    void onAlertAnswer(int tag, int buttonIndex);
    bool isFavourites() const;
    bool isRow(int row) const { return row >= 0 && row < int(m_msglistArray.size()); }

    qint64 m_type = 0;
    QList<OfMessage> m_msglistArray;
    QHash<QString, QString> m_keyDic;
    int m_presseIndex = -1;
    // Counts the readings of the rows and the edits of them: a reading that finishes after another began
    // or after an edit is left unused.
    int m_rowsGeneration = 0;
    bool m_readingFirstRows = false;
    bool m_readingRows = false;
    TableView *m_msgTableView = nullptr;
    QLabel *m_measure = nullptr; // lays a row's text out to measure it, never shown
    QLabel *m_notice = nullptr;
    QPointer<MsgOptionsMenu> m_msgOptionsMenu;
};
