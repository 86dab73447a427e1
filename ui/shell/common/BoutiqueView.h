#pragma once

#include "platform/overlays/PopupView.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the franchisee pop-up tells the screen that shows it. Both calls are optional.
class BoutiqueDelegate {
public:
    virtual ~BoutiqueDelegate() = default;
    // The franchisee was changed: the user has to log in again.
    virtual void ClickButton() {}
    // The change was refused: the screen asks for the list again.
    virtual void BoutiqueReload() {}
};

// The pop-up in which a terminal account without a franchisee chooses one: a title, a field that shows the
// choice with a drop-down list of the franchisees ("id", "realname") under it, and a confirm button that
// sends the change to the back end.
class BoutiqueView : public PopupView {
    Q_OBJECT
public:
    static const QString Prompt; // "请选择专营商", the field's text while nothing is chosen

    explicit BoutiqueView(QObject *parent = nullptr);
    ~BoutiqueView() override;

    // Stores the title and the list; shows the pop-up when it is hidden and hides it when it shows. Either
    // way the field is reset to the prompt and the list reloaded.
    void BtnTouchShow(const QString &title, const QJsonArray &franchisees);

    void setBoutiqueDelegate(BoutiqueDelegate *delegate) { m_delegate = delegate; }
    BoutiqueDelegate *boutiqueDelegate() const { return m_delegate; }

    // The drop-down button: shows the list when it is hidden, hides it when it shows.
    void MenuhideAction();
    // A tap on a row of the list.
    void selectRow(int row);
    // The confirm button: sends the change for the chosen row; nothing while no row is chosen.
    void MakeSureAction();
    void ChangeFranchisees(const QJsonValue &franchiseeId);
    // Fades the pop-up out and takes it out of the window; nothing when it is already hidden.
    void hideExtendedChooseView();

    QString title() const { return m_title; }
    QJsonArray menuArray() const { return m_menuArray; }
    int index() const { return m_index; }
    int isShow() const { return state(); }
    int menuShow() const { return m_menuShow; }

    // The widgets (null before the first show).
    QLabel *titleLabel() const { return m_titleLabel; }
    QLineEdit *textfield1() const { return m_textfield1; }
    QPushButton *menuButton() const { return m_menuButton; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QListWidget *tableView() const { return m_tableView; }

protected:
    void buildPanel(QWidget *panel) override;
    QRect panelGeometry(const QSize &windowSize) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QAbstractButton *defaultButton() const override;

private:
    void layoutPanel();
    void reloadList();
    void showList();
    void hideList();
    void onChangeReply(const QJsonValue &reply);

    QString m_title;
    QJsonArray m_menuArray;
    BoutiqueDelegate *m_delegate = nullptr;
    int m_index = 0;
    int m_menuShow = -1;

    QWidget *m_mainView = nullptr;
    QWidget *m_centerView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_textfield1 = nullptr;
    QPushButton *m_menuButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QListWidget *m_tableView = nullptr;
};
