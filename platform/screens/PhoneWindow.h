#pragma once

#include <QPointer>
#include <QWidget>

class NavigationController;
class OverlayLayer;

// The 375 x 667 main window: the root navigation stack, and above it the overlays (pop-ups, alerts and action
// sheets, the progress HUD). While a field is edited the keyboard toolbar takes the bottom of the window: the
// navigation stack ends above it, and the overlays (a dialog holding the field among them) cover it. The most
// recently made window that still exists is current().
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The room the navigation stack has: the window without the keyboard toolbar.
    QRect contentRect() const;
    void layoutForKeyboard();

    QPointer<NavigationController> m_root;
    OverlayLayer *m_overlays = nullptr;
};
