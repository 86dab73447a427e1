/*
 * A confirm pop-up built inside the panel PopupView passes to buildPanel: a title strip, a wrapped
 * question and two buttons, laid out again whenever the panel resizes. BtnTouchShow stores the
 * texts and shows or closes the pop-up according to state(); the labels get the texts only once
 * the panel exists. While shown, Enter and Esc on the view act as the two buttons; "确定" tells the
 * delegate before closing.
 */
#include "AlertViewUtil.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const QString Red = QStringLiteral("rgb(225,64,64)");
const QString Blue = QStringLiteral("rgb(59,119,231)");

// Buttons take no focus, so Enter and Esc stay with the view, where the event filter turns them
// into answers.
QPushButton *makeButton(const QString &title, const QString &colour, QWidget *parent) {
    auto *button = new QPushButton(title, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 16px; border: none; "
                                         "background: %1; } QPushButton:pressed { background: #999999; }")
                              .arg(colour));
    return button;
}

} // namespace

AlertViewUtil::AlertViewUtil(QObject *parent)
    : PopupView(parent) {}

AlertViewUtil::~AlertViewUtil() = default;

void AlertViewUtil::BtnTouchShow(const QString &title, const QString &content, bool showCancel) {
    m_title = title;
    m_content = content;
    m_showCancel = showCancel;
    if (state() != 0)
        showAlertView();
    else
        hideExtendedChooseView();
    // Runs after the show because the labels exist only once the first show has built the panel;
    // until then applyTexts returns at once.
    applyTexts();
}

void AlertViewUtil::showAlertView() {
    show();
    // The keys go to the pop-up while it shows.
    view()->setFocusPolicy(Qt::StrongFocus);
    view()->setFocus(Qt::OtherFocusReason);
}

QRect AlertViewUtil::panelGeometry(const QSize &windowSize) const {
    const double w = windowSize.width();
    const double h = windowSize.height();
    // Centred, 1/1.3 of the window wide and a quarter of it high, with its top a quarter down: a
    // 390×844 window gives 300×211 at (45, 211).
    return QRectF((w - w / 1.3) / 2, h / 4, w / 1.3, h * 0.25).toRect();
}

void AlertViewUtil::buildPanel(QWidget *panel) {
    m_mainView = panel;

    m_titleLabel = new QLabel(panel);
    m_titleLabel->setObjectName(QStringLiteral("alertTitle"));
    // Plain text, so a title or question that contains markup is shown exactly as given.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: white; font-size: 17px; font-weight: bold; background: %1;").arg(Red));

    m_messageLabel = new QLabel(panel);
    m_messageLabel->setObjectName(QStringLiteral("alertMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setStyleSheet(QStringLiteral("color: black; font-size: 20px; font-weight: bold;"));

    m_cancelButton = makeButton(QStringLiteral("取消"), Red, panel);
    m_cancelButton->setObjectName(QStringLiteral("alertCancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &AlertViewUtil::cancelAction);
    m_sureButton = makeButton(QStringLiteral("确定"), Blue, panel);
    m_sureButton->setObjectName(QStringLiteral("alertSure"));
    connect(m_sureButton, &QPushButton::clicked, this, &AlertViewUtil::MakeSureAction);

    // Both go to eventFilter: the panel's resizes lay it out again, and the view's key presses
    // answer the pop-up.
    panel->installEventFilter(this);
    view()->installEventFilter(this);
}

bool AlertViewUtil::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_mainView && event->type() == QEvent::Resize)
        layoutPanel();
    // Keys count only while the pop-up is shown, so Enter or Esc never answers a closed one.
    if (watched == view() && event->type() == QEvent::KeyPress && isShown()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            MakeSureAction();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelAction();
            return true;
        }
    }
    return PopupView::eventFilter(watched, event);
}

void AlertViewUtil::layoutPanel() {
    const double mw = m_mainView->width();
    const double mh = m_mainView->height();
    m_titleLabel->setGeometry(QRectF(0, 0, mw, mh / 4).toRect());
    m_messageLabel->setGeometry(QRectF(0, mh / 4, mw, mh * 0.35).toRect());
    // The title takes the top quarter, the question the next 35 %, and the buttons the rest, each
    // half wide less 10 px margins: a 300×211 panel gives 130×60 buttons at y 137, x 10 and 160.
    const double bw = mw * 0.5 - 20;
    const double bh = mh / 3 - 10;
    const double by = mh * 0.6 + 10;
    m_cancelButton->setGeometry(QRectF(10, by, bw, bh).toRect());
    m_sureButton->setGeometry(QRectF(mw * 0.5 + 10, by, bw, bh).toRect());
}

void AlertViewUtil::applyTexts() {
    if (!m_mainView)
        return;
    // The leading spaces indent the texts from the panel's edge.
    m_titleLabel->setText(QStringLiteral("   ") + m_title);
    m_messageLabel->setText(QStringLiteral("  ") + m_content);
    m_cancelButton->setVisible(m_showCancel);
}

void AlertViewUtil::MakeSureAction() {
    if (m_delegate)
        m_delegate->RightButtonAction();
    hideExtendedChooseView();
}

void AlertViewUtil::cancelAction() {
    hideExtendedChooseView();
}

void AlertViewUtil::bgTappedAction() {
    hideExtendedChooseView();
}

void AlertViewUtil::hideExtendedChooseView() {
    if (state() != 0)
        return;
    hide();
}
