#pragma once

#include "platform/overlays/PopupView.h"

#include <QList>
#include <QStringList>

class QPushButton;

// What the option menu tells the list that opened it.
class MsgMenuChooseDelegate {
public:
    virtual ~MsgMenuChooseDelegate() = default;
    // The row chosen (0 to 3), or CloseIndex when the menu closes.
    virtual void ChooseAtIndex(int index) = 0;
};

// The long-press menu of a message: "复制", "收藏" or "取消收藏", "删除", "全部删除" under a red "请选择"
// header, over a dimmed backdrop whose tap (or Esc) closes it.
class MsgOptionsMenu : public PopupView {
    Q_OBJECT
public:
    static constexpr int CloseIndex = 100;
    static constexpr int RowHeight = 40;
    static constexpr int HeaderHeight = 44;

    explicit MsgOptionsMenu(QObject *parent = nullptr);
    ~MsgOptionsMenu() override;

    void setMsgMenuDelegate(MsgMenuChooseDelegate *delegate) { m_delegate = delegate; }
    MsgMenuChooseDelegate *msgMenuDelegate() const { return m_delegate; }

    // Shows a hidden menu, closes a shown one; the second row then reads "取消收藏" for a starred message.
    void sectionBtnTouch(qint64 collect);
    void showChooseListViewInSection();
    void selectRow(int row);
    void bgTappedAction();
    // Tells the delegate CloseIndex, then fades the menu out when it shows.
    void hideExtendedChooseView();

    int isShow() const { return state(); }
    QStringList menuArray() const { return m_menuArray; }
    QStringList stateArray() const { return m_stateArray; }
    QWidget *mTableView() const { return m_tableView; }
    QPushButton *rowButton(int row) const { return m_rows.value(row); }

protected:
    void buildPanel(QWidget *panel) override;
    QRect panelGeometry(const QSize &windowSize) const override;
    void backdropTapped() override { bgTappedAction(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadData();

    MsgMenuChooseDelegate *m_delegate = nullptr;
    QStringList m_menuArray;
    QStringList m_stateArray;
    QWidget *m_tableView = nullptr;
    QList<QPushButton *> m_rows;
};
