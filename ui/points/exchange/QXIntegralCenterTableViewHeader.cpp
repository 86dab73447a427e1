/*
 * Builds the exchange centre's header: the available points on an orange band, an amount field, a
 * six-digit code field with a get-code button that counts down, an exchange button and a terms
 * link. Every press is passed to the delegate, and nothing is passed while it is null. The
 * header's own state is the countdown: m_timeLeft and a timer made on first use. The code request
 * is checked and locked here before the delegate hears of it, and an exchange is passed on only
 * while its button is enabled.
 */
#include "QXIntegralCenterTableViewHeader.h"

#include "core/Clock.h"
#include "platform/input/FilteredLineEdit.h"
#include "ui/shell/common/Utils.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

const QString QXIntegralCenterTableViewHeader::GetCodeTitle = QStringLiteral("获取动态验证码");

namespace {
// Serves as the amount field's refusal message and as the alert for a zero amount before a code is
// requested.
const QString ZeroAlert = QStringLiteral("兑换积分须大于零!");

// Each field gets its own refusal connection with the field as context. A refusal with an empty
// alert shows nothing.
FilteredLineEdit *makeField(const QString &placeholder, int tag, const TextInputRule &rule, QWidget *parent) {
    auto *field = new FilteredLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setProperty("tag", tag);
    field->setRule(rule);
    field->setStyleSheet(QStringLiteral("QLineEdit { font-size: 15px; background: white; border: 1px solid "
                                        "rgb(200,200,200); border-radius: 4px; padding: 0 8px; }"));
    QObject::connect(field, &FilteredLineEdit::changeRefused, field, [](const QString &alert) {
        if (!alert.isEmpty())
            Utils::showAlertView(alert);
    });
    return field;
}

// The get-code button's style is later replaced through paintGetCodeButton.
QPushButton *makeButton(const QString &text, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 15px; border: none; "
                                         "border-radius: 5px; background: rgb(225,64,64); }"));
    return button;
}
} // namespace

QXIntegralCenterTableViewHeader::QXIntegralCenterTableViewHeader(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("QXIntegralCenterTableViewHeader"));
    setFixedHeight(Height);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(231, 231, 231));
    setPalette(background);

    m_caption = new QLabel(QStringLiteral("可用积分"), this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(QStringLiteral("color: white; font-size: 14px; background: rgb(255,127,0);"));
    m_labelIntegral = new QLabel(this);
    m_labelIntegral->setObjectName(QStringLiteral("labelIntegral"));
    m_labelIntegral->setTextFormat(Qt::PlainText);
    m_labelIntegral->setAlignment(Qt::AlignCenter);
    m_labelIntegral->setStyleSheet(
        QStringLiteral("color: white; font-size: 28px; font-weight: bold; background: rgb(255,127,0);"));
    // The info button sits over the right end of the caption band.
    m_buttonInfo = new QPushButton(QStringLiteral("ⓘ"), this);
    m_buttonInfo->setObjectName(QStringLiteral("integralInfo"));
    m_buttonInfo->setCursor(Qt::PointingHandCursor);
    m_buttonInfo->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 20px; border: none; "
                                               "background: transparent; }"));
    connect(m_buttonInfo, &QPushButton::clicked, this,
            &QXIntegralCenterTableViewHeader::onIntegralInfoClicked);

    m_textFieldIntegral =
        makeField(QStringLiteral("请输入兑换积分数"), 0, TextInputRule::decimalPoints(9, ZeroAlert), this);
    m_textFieldIntegral->setObjectName(QStringLiteral("textFieldIntegral"));
    m_textFieldVerifyCode = makeField(QStringLiteral("请输入动态验证码"), 1, TextInputRule::digits(6), this);
    m_textFieldVerifyCode->setObjectName(QStringLiteral("textFieldVerifyCode"));

    m_buttonGetVerifyCode = makeButton(GetCodeTitle, this);
    m_buttonGetVerifyCode->setObjectName(QStringLiteral("buttonGetVerifyCode"));
    paintGetCodeButton(QStringLiteral("rgb(225,64,64)"));
    connect(m_buttonGetVerifyCode, &QPushButton::clicked, this,
            &QXIntegralCenterTableViewHeader::onGetVerifyCodeClicked);
    m_buttonExchange = makeButton(QStringLiteral("立即兑换"), this);
    m_buttonExchange->setObjectName(QStringLiteral("buttonExchange"));
    connect(m_buttonExchange, &QPushButton::clicked, this,
            &QXIntegralCenterTableViewHeader::onExchangeClicked);
    // Return in the code field acts as a press on the exchange button.
    connect(m_textFieldVerifyCode, &QLineEdit::returnPressed, this,
            &QXIntegralCenterTableViewHeader::onExchangeClicked);

    m_buttonProtocal = new QPushButton(QStringLiteral("兑换即表示同意《用户条款》"), this);
    m_buttonProtocal->setObjectName(QStringLiteral("buttonProtocal"));
    m_buttonProtocal->setCursor(Qt::PointingHandCursor);
    m_buttonProtocal->setStyleSheet(QStringLiteral("QPushButton { color: rgb(34,99,199); font-size: 13px; "
                                                   "border: none; background: transparent; }"));
    connect(m_buttonProtocal, &QPushButton::clicked, this,
            &QXIntegralCenterTableViewHeader::onProtocalClicked);
}

void QXIntegralCenterTableViewHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int w = width();
    m_caption->setGeometry(0, 0, w, 30);
    m_labelIntegral->setGeometry(0, 30, w, 45);
    m_buttonInfo->setGeometry(w - 40, 4, 32, 26);
    m_textFieldIntegral->setGeometry(15, 88, w - 30, 36);
    // The code field and its button share the row at y 134, 10 apart. At a width of 375, the field
    // spans 15 to 225 and the button 235 to 360.
    m_textFieldVerifyCode->setGeometry(15, 134, w - 30 - 135, 36);
    m_buttonGetVerifyCode->setGeometry(w - 140, 134, 125, 36);
    m_buttonExchange->setGeometry(15, 182, w - 30, 38);
    m_buttonProtocal->setGeometry(15, 224, w - 30, 22);
}

// %1 fills the background and %2 the text colour. This style sets the font size to 14 in place of
// the 15 set by makeButton.
void QXIntegralCenterTableViewHeader::paintGetCodeButton(const QString &background, const QString &text) {
    m_buttonGetVerifyCode->setStyleSheet(
        QStringLiteral("QPushButton { color: %2; font-size: 14px; border: none; border-radius: 5px; "
                       "background: %1; }")
            .arg(background, text));
}

void QXIntegralCenterTableViewHeader::onGetVerifyCodeClicked() {
    const QString points = m_textFieldIntegral->text();
    // Only these exact texts are refused as zero.
    if (points == QStringLiteral("0") || points == QStringLiteral("0.0") || points == QStringLiteral("0.")) {
        Utils::showAlertView(ZeroAlert);
        return;
    }
    // The empty check also stops the press before any countdown or delegate call.
    if (points.isEmpty()) {
        Utils::showAlertView(QStringLiteral("请输入积分兑换数"));
        return;
    }
    // The direct call below brings 60 down to 59, so 59 shows at once. Later ticks show 58 down to
    // 1, and the tick after 1 resets the button, 59 ticks in all.
    m_timeLeft = 60;
    m_buttonGetVerifyCode->setEnabled(false);
    // Light grey while it counts down; white text would not read on it.
    paintGetCodeButton(QStringLiteral("rgb(211,211,211)"), QStringLiteral("rgb(85,85,85)"));
    // The timer is made once and reused, and the disabled button keeps a second press from
    // restarting it mid-count.
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &QXIntegralCenterTableViewHeader::changeButtonText);
    }
    // The tick interval is Clock::scaled applied to one second.
    m_timer->start(Clock::scaled(1000));
    changeButtonText();
    if (m_delegate)
        m_delegate->headerViewOnGetVerifyCodeClicked(this);
}

void QXIntegralCenterTableViewHeader::changeButtonText() {
    --m_timeLeft;
    if (m_timeLeft >= 1) {
        m_buttonGetVerifyCode->setText(QStringLiteral("%1秒后重新获取").arg(m_timeLeft));
        return;
    }
    // At zero the timer stops and the button comes back enabled with its title, in a colour
    // different from the first red.
    m_timer->stop();
    m_buttonGetVerifyCode->setEnabled(true);
    m_buttonGetVerifyCode->setText(GetCodeTitle);
    paintGetCodeButton(QStringLiteral("rgb(189,184,93)"));
}

void QXIntegralCenterTableViewHeader::onExchangeClicked() {
    // Return in the code field reaches here too; a running exchange has turned the button off.
    if (m_delegate && m_buttonExchange->isEnabled())
        m_delegate->headerViewOnExchangeClicked(this);
}

void QXIntegralCenterTableViewHeader::onProtocalClicked() {
    if (m_delegate)
        m_delegate->headerViewOnProtocalClicked(this);
}

void QXIntegralCenterTableViewHeader::onIntegralInfoClicked() {
    if (m_delegate)
        m_delegate->headerViewOnIntegralInfoIconClicked(this);
}
