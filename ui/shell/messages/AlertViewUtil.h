#pragma once

#include "platform/overlays/PopupView.h"

#include <QString>

class QLabel;
class QPushButton;

// What the confirm pop-up tells the screen that asked.
class AlertViewUtilDelegate {
public:
    virtual ~AlertViewUtilDelegate() = default;
    // "确定" was pressed.
    virtual void RightButtonAction() {}
};

// A two-button confirm pop-up: a red title strip, the question, "取消" and "确定". Built on the first show
// and reused by its owner for the next question. Enter answers "确定", Esc "取消".
class AlertViewUtil : public PopupView {
    Q_OBJECT
public:
    explicit AlertViewUtil(QObject *parent = nullptr);
    ~AlertViewUtil() override;

    void setDelegate(AlertViewUtilDelegate *delegate) { m_delegate = delegate; }
    AlertViewUtilDelegate *delegate() const { return m_delegate; }

    // Stores the texts; shows a hidden pop-up, closes a shown one.
    void BtnTouchShow(const QString &title, const QString &content, bool showCancel);

    void MakeSureAction(); // tells the delegate, then closes
    void cancelAction();
    void bgTappedAction();
    void hideExtendedChooseView(); // nothing when hidden

    int isShow() const { return state(); }
    QString title() const { return m_title; }
    QString content() const { return m_content; }
    bool isShowCancle() const { return m_showCancel; }

    // The widgets (null before the first show).
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *sureButton() const { return m_sureButton; }

protected:
    void buildPanel(QWidget *panel) override;
    QRect panelGeometry(const QSize &windowSize) const override;
    void backdropTapped() override { bgTappedAction(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAlertView();
    void layoutPanel();
    void applyTexts();

    AlertViewUtilDelegate *m_delegate = nullptr;
    QString m_title;
    QString m_content;
    bool m_showCancel = true;

    QWidget *m_mainView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_sureButton = nullptr;
};
