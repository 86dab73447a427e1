/*
 * Declares the header widget of the points-exchange panel and the interface it reports its four
 * buttons to. The controller creates the header, registers itself with setDelegate, and then
 * reaches the fields and buttons through the getters instead of holding its own pointers. A timer
 * and a seconds counter belong to the get-code button's countdown, and two private helpers restyle
 * that button's text and colours.
 */
#pragma once

#include <QWidget>

class FilteredLineEdit;
class QLabel;
class QPushButton;
class QTimer;
class QXIntegralCenterTableViewHeader;

// What the exchange centre's header asks of its controller.
class QXIntegralCenterTableViewHeaderDelegate {
public:
    virtual ~QXIntegralCenterTableViewHeaderDelegate() = default;
    // Each callback passes the header that fired it, so one controller can reach that header's
    // fields and buttons.
    virtual void headerViewOnExchangeClicked(QXIntegralCenterTableViewHeader *header) = 0;
    virtual void headerViewOnProtocalClicked(QXIntegralCenterTableViewHeader *header) = 0;
    virtual void headerViewOnIntegralInfoIconClicked(QXIntegralCenterTableViewHeader *header) = 0;
    virtual void headerViewOnGetVerifyCodeClicked(QXIntegralCenterTableViewHeader *header) = 0;
};

// The head of the exchange centre: the available points, the points field (tag 0), the code field (tag 1)
// with the get-code button and its 60-second countdown, the exchange button, the notice icon and the terms
// link.
class QXIntegralCenterTableViewHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 250;
    static const QString GetCodeTitle; // "获取动态验证码"

    explicit QXIntegralCenterTableViewHeader(QWidget *parent = nullptr);

    // Keeps a plain pointer and takes no ownership; it is null until set, so the delegate must
    // outlive the header or be reset.
    void setDelegate(QXIntegralCenterTableViewHeaderDelegate *delegate) { m_delegate = delegate; }

    QLabel *labelIntegral() const { return m_labelIntegral; }
    FilteredLineEdit *textFieldIntegral() const { return m_textFieldIntegral; }
    FilteredLineEdit *textFieldVerifyCode() const { return m_textFieldVerifyCode; }
    QPushButton *buttonExchange() const { return m_buttonExchange; }
    QPushButton *buttonGetVerifyCode() const { return m_buttonGetVerifyCode; }
    QPushButton *buttonIntegralInfo() const { return m_buttonInfo; }
    QPushButton *buttonProtocal() const { return m_buttonProtocal; }
    qint64 timeLeft() const { return m_timeLeft; }

    void onExchangeClicked();
    void onGetVerifyCodeClicked();
    void onProtocalClicked();
    void onIntegralInfoClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void changeButtonText();
    // Sets the get-code button's background and text colour, with the text colour defaulting to
    // white.
    void paintGetCodeButton(const QString &background, const QString &text = QStringLiteral("white"));

    QXIntegralCenterTableViewHeaderDelegate *m_delegate = nullptr;
    QLabel *m_caption;
    QLabel *m_labelIntegral;
    FilteredLineEdit *m_textFieldIntegral;
    FilteredLineEdit *m_textFieldVerifyCode;
    QPushButton *m_buttonExchange;
    QPushButton *m_buttonGetVerifyCode;
    QPushButton *m_buttonInfo;
    QPushButton *m_buttonProtocal;
    QTimer *m_timer = nullptr;
    qint64 m_timeLeft = 0;
};
