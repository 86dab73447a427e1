#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QKeyEvent;
class QPropertyAnimation;
class QWidget;

// Base of the pop-ups: a full-window backdrop dimmed to half black and a white panel, built on the first
// show and reused. state() is -1 while hidden and 0 while shown. Showing fades in for 0.3 s, hiding fades
// out for 0.2 s (both through Clock::scaled) and then takes the pop-up out of the window. Subclasses fill the
// panel; confirmations go to a delegate that the pop-up does not own. The shown pop-up takes the keyboard:
// Esc closes it as a tap on the backdrop does, Enter presses its default button (when it has one).
class PopupView : public QObject {
    Q_OBJECT
public:
    static constexpr int FadeInMs = 300;
    static constexpr int FadeOutMs = 200;

    explicit PopupView(QObject *parent = nullptr);
    ~PopupView() override;

    int state() const { return m_state; }
    bool isShown() const { return m_state == 0; }

    // A show request: shows a hidden pop-up, closes a shown one.
    void showOrHide();
    void toggle() { showOrHide(); }
    void show();
    void hide();

    QWidget *view() const { return m_view; }   // the backdrop, parent of the panel (null before first show)
    QWidget *panel() const { return m_panel; } // null before first show
    bool isInWindow() const;                   // false once the fade-out has finished
    qreal opacity() const;

signals:
    void shown();
    void hidden(); // after the fade-out, when it left the window

protected:
    // Fills the panel (called once, on the first show).
    virtual void buildPanel(QWidget *panel) = 0;
    // Where the panel goes in a window of the given size; the default centres the panel's size hint.
    virtual QRect panelGeometry(const QSize &windowSize) const;
    // A tap on the backdrop outside the panel; does nothing by default.
    virtual void backdropTapped() {}
    // The button Enter presses; none by default.
    virtual QAbstractButton *defaultButton() const { return nullptr; }

private:
    friend class PopupBackdrop;
    void build();
    void fade(qreal to, int durationMs);
    bool keyPressed(const QKeyEvent *event);

    int m_state = -1;
    QPointer<QWidget> m_view;
    QWidget *m_panel = nullptr;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QPointer<QPropertyAnimation> m_animation;
};
