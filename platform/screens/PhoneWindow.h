#pragma once

#include <QPointer>
#include <QWidget>

class NavigationController;
class OverlayLayer;
class QAbstractButton;

// The 375 x 667 main window: the root navigation stack, and above it the overlays (pop-ups, alerts and action
// sheets, the progress HUD). While a field is edited the keyboard toolbar takes the bottom of the window: the
// navigation stack ends above it, and the overlays (a dialog holding the field among them) cover it. The most
// recently made window that still exists is current(). Esc and Alt+Left press the back button the top
// stack's bar shows, except while a stack slides (as clicks then, they are ignored); under a touch-blocking
// HUD that button still takes a click and these keys still come (no other key reaches the screens then), and
// going back leaves the load, unless the screen waits for a change on the back end
// (ViewController::setLeaveGuard). Alt+Left reaches the window past any scroll area on its way from the
// focused widget (a scroll area takes Left with any modifier, for a step sideways). Only the screen on top
// holds the keyboard focus: a widget of any other screen (under a pushed or presented one, or on its way out)
// that gets it, by Qt's own moves or by its screen's code, loses it.
class PhoneWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 375;
    static constexpr int Height = 667;

    explicit PhoneWindow(QWidget *parent = nullptr);
    ~PhoneWindow() override;

    static PhoneWindow *current();

    // Takes ownership; a previous root controller is deleted later.
    void setRootController(NavigationController *controller);
    NavigationController *rootNavigationController() const;
    OverlayLayer *overlayLayer() const { return m_overlays; }
    // The back button the topmost stack's bar shows now; null when it shows none.
    QAbstractButton *shownBackButton() const;
    // Esc, or Alt+Left.
    static bool isBackKey(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The room the navigation stack has: the window without the keyboard toolbar.
    QRect contentRect() const;
    void layoutForKeyboard();
    void keepFocusOnTheTopScreen(QWidget *focus);
    bool isSliding() const; // a push, pop, present or dismiss runs in one of the window's stacks

    QPointer<NavigationController> m_root;
    OverlayLayer *m_overlays = nullptr;
};
