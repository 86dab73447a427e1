#pragma once

#include "platform/overlays/PopupView.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QVariantAnimation;
class QPushButton;

// What a search pop-up tells the screen that shows it.
class SearchPopupDelegate {
public:
    virtual ~SearchPopupDelegate() = default;
    // "确定": the chosen field name as displayed and the typed value (either may be empty).
    virtual void RightButtonAction(const QString &fieldName, const QString &value) = 0;
};

// The search pop-up of the list screens: a field to search in, picked from a small menu, and a value.
// The pop-up sends nothing itself; it hands both to its delegate. The rules lists search by product name,
// manufacturer or pack size; the chain lists by store name alone, without a menu.
class SearchPopupView : public PopupView {
    Q_OBJECT
public:
    struct Config {
        QStringList menuArray;
        QString menuButtonImage; // empty: the button has no image and opens no menu
        QString cellIdentifier;
    };
    static Config ruleSearch();     // "产品名称", "生产企业", "产品规格"
    static Config shopNameSearch(); // "门店名称"

    static constexpr int MenuFadeInMs = 300; // the field menu fades in from 0.2 (through Clock::scaled)

    explicit SearchPopupView(const Config &config, QObject *parent = nullptr);

    void setDelegate(SearchPopupDelegate *delegate) { m_delegate = delegate; }

    // Stores title and content and shows a hidden pop-up or hides a shown one.
    void BtnTouchShow(const QString &title, const QString &content);

    void MenuhideAction();
    void selectMenuRow(int row);
    void MakeSureAction();
    void cancelAction();
    void hideExtendedChooseView();

    int isShow() const { return state(); }
    int menuShow() const { return m_menuShow; }
    QString title() const { return m_title; }
    QString content() const { return m_content; }
    QStringList menuArray() const { return m_config.menuArray; }

    // The widgets (null before the first show).
    QLabel *titleLabel() const { return m_titleLabel; }
    QLineEdit *textfield1() const { return m_textfield1; }
    QLineEdit *textfield2() const { return m_textfield2; }
    QPushButton *menuButton() const { return m_menuButton; }
    QListWidget *tableView() const { return m_tableView; }
    qreal menuOpacity() const { return m_menuOpacity; }

protected:
    void buildPanel(QWidget *panel) override;
    QRect panelGeometry(const QSize &windowSize) const override;
    void backdropTapped() override { hideExtendedChooseView(); }
    QAbstractButton *defaultButton() const override;

private:
    void layoutPanel();
    void fadeMenuIn();
    void setMenuOpacity(qreal opacity);

    Config m_config;
    SearchPopupDelegate *m_delegate = nullptr;
    QString m_title;
    QString m_content;
    int m_menuShow = -1;

    QWidget *m_mainView = nullptr;
    QWidget *m_centerView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_textfield1 = nullptr;
    QLineEdit *m_textfield2 = nullptr;
    QPushButton *m_menuButton = nullptr;
    QListWidget *m_tableView = nullptr;
    qreal m_menuOpacity = 1.0;
    QPointer<QVariantAnimation> m_menuAnimation;
};
