/*
 * Runs a pop-up's life in one window. The first show() builds a PopupBackdrop that holds the panel
 * and an opacity effect, puts it in the current overlay layer at the pop-up level and fades it in.
 * hide() fades it out and then takes it out of the window. Keys and taps on the backdrop come back
 * to the PopupView through its friend access. m_state is set at the start of each fade, so a
 * show() during a fade-out reverses it and keeps the pop-up in the window.
 */
#include "platform/overlays/PopupView.h"

#include "core/Clock.h"
#include "platform/overlays/OverlayBackdrop.h"
#include "platform/overlays/OverlayLayer.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPropertyAnimation>

// Keeps the panel placed when the backdrop is fitted to a window.
class PopupBackdrop : public OverlayBackdrop {
public:
    explicit PopupBackdrop(PopupView *popup)
        : OverlayBackdrop(QColor(0, 0, 0, 128))
        , m_popup(popup) {
        setObjectName(QStringLiteral("popupView"));
        // The backdrop takes the focus in show(), so it needs a focus policy that accepts it.
        // Otherwise Enter and Esc would never reach keyPressEvent.
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &OverlayBackdrop::tapped, popup, [popup] { popup->backdropTapped(); });
    }

protected:
    // Keys reach the backdrop from a focused field of the panel too: a line edit passes Enter and Esc on.
    void keyPressEvent(QKeyEvent *event) override {
        // Keys that the pop-up does not handle, and every key while it is hidden, go on to the
        // default handling.
        if (!m_popup->keyPressed(event))
            OverlayBackdrop::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override {
        OverlayBackdrop::resizeEvent(event);
        // The layer fits the backdrop to the window after a resize, and this keeps the panel
        // placed within it.
        if (m_popup->m_panel)
            m_popup->m_panel->setGeometry(m_popup->panelGeometry(size()));
    }

private:
    PopupView *m_popup;
};

PopupView::PopupView(QObject *parent)
    : QObject(parent) {}

PopupView::~PopupView() {
    // The animation drives the effect, which is deleted with the view, so the animation is stopped
    // first.
    if (m_animation)
        m_animation->stop();
    delete m_view;
}

void PopupView::showOrHide() {
    if (m_state == 0)
        hide();
    else
        show();
}

void PopupView::show() {
    // A shown pop-up stays as it is, and its fade-in is not started again.
    if (m_state == 0)
        return;
    build();
    m_state = 0;
    if (OverlayLayer *layer = OverlayLayer::current()) {
        layer->add(m_view, OverlayLayer::Popup);
    } else {
        // Without a layer, the backdrop becomes a window of its own at a fixed size.
        m_view->resize(375, 667);
        m_view->show();
    }
    // The panel is placed after add(), because the layer has just fitted the backdrop to the
    // window.
    m_panel->setGeometry(panelGeometry(m_view->size()));
    m_view->setFocus();
    fade(1.0, FadeInMs);
    emit shown();
}

void PopupView::hide() {
    if (m_state != 0)
        return;
    m_state = -1;
    fade(0.0, FadeOutMs);
}

bool PopupView::keyPressed(const QKeyEvent *event) {
    if (m_state != 0)
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        backdropTapped();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is swallowed even when there is no default button or it is disabled.
        if (QAbstractButton *button = defaultButton(); button && button->isEnabled())
            button->click();
        return true;
    default:
        return false;
    }
}

bool PopupView::isInWindow() const {
    return m_view && m_view->isVisible();
}

qreal PopupView::opacity() const {
    return m_effect ? m_effect->opacity() : 0.0;
}

QRect PopupView::panelGeometry(const QSize &windowSize) const {
    if (!m_panel)
        return {};
    // A panel that was given a size keeps it; otherwise it gets what its layout asks for.
    QSize size = m_panel->testAttribute(Qt::WA_Resized)
                     ? m_panel->size()
                     : m_panel->sizeHint().expandedTo(m_panel->minimumSize());
    // Example: a 300×200 hint in a 375×667 window gives x = 37 and y = 233. A 400-wide panel is
    // cut to 375 and sits at x = 0.
    size = size.boundedTo(windowSize);
    return QRect(QPoint((windowSize.width() - size.width()) / 2, (windowSize.height() - size.height()) / 2),
                 size);
}

void PopupView::build() {
    if (m_view)
        return;
    auto *backdrop = new PopupBackdrop(this);
    m_view = backdrop;
    m_panel = new QWidget(backdrop);
    m_panel->setObjectName(QStringLiteral("popupPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#popupPanel { background: white; }"));
    m_effect = new QGraphicsOpacityEffect(backdrop);
    // The effect starts fully transparent, so the first fade-in starts from nothing.
    m_effect->setOpacity(0.0);
    backdrop->setGraphicsEffect(m_effect);
    buildPanel(m_panel);
}

void PopupView::fade(qreal to, int durationMs) {
    if (m_animation)
        m_animation->stop();
    const bool hiding = to == 0.0;
    auto finish = [this, hiding] {
        // If the pop-up was shown again before the fade-out ended, it stays in the window and
        // hidden() is not emitted.
        if (!hiding || m_state == 0)
            return;
        OverlayLayer::removeFromWindow(m_view);
        emit hidden();
    };
    const int duration = Clock::scaled(durationMs);
    // When the scaled duration is zero or less, the opacity jumps to its end and the finish step
    // runs at once.
    if (duration <= 0) {
        m_effect->setOpacity(to);
        finish();
        return;
    }
    auto *animation = new QPropertyAnimation(m_effect, "opacity", this);
    // The fade starts from the current opacity, so reversing a fade mid-way does not jump.
    animation->setStartValue(m_effect->opacity());
    animation->setEndValue(to);
    animation->setDuration(duration);
    connect(animation, &QPropertyAnimation::finished, this, finish);
    m_animation = animation;
    // The animation deletes itself when it stops, which leaves m_animation null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
