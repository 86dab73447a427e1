#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class NavigationBar;
class QVariantAnimation;
class ViewController;

// A stack of screens under a navigation bar. Popped or replaced screens are deleted (deleteLater).
// Another navigation controller can be presented over this one (a second stack sliding up from below); it is
// deleted when dismissed. Transitions slide for Clock::scaled(300) ms; a scale of 0 makes them immediate.
// While a transition slides, clicks on this stack (its bar, its screens, a stack presented over it) are
// ignored, as touches are on a phone; the calls themselves still run (each ends the slide before it).
class NavigationController : public QWidget {
    Q_OBJECT
public:
    explicit NavigationController(QWidget *parent = nullptr);
    explicit NavigationController(ViewController *root, QWidget *parent = nullptr);
    ~NavigationController() override;

    static constexpr int StatusBarHeight = 20;
    static constexpr int BarHeight = 44;
    static constexpr int TransitionMs = 300;

    void pushViewController(ViewController *controller, bool animated);
    ViewController *popViewController(bool animated); // the popped screen (deleted later); null at the root
    void popToRootViewController(bool animated);
    void popToViewController(ViewController *controller, bool animated);
    void setViewControllers(const QList<ViewController *> &controllers, bool animated);
    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // The screen that shows: the top of the presented stack when one is presented.
    ViewController *visibleViewController() const;

    void presentViewController(NavigationController *controller, bool animated,
                               std::function<void()> completion = {});
    void presentViewController(ViewController *controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the stack presented over this one; called on a presented stack, dismisses that stack itself.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    NavigationController *presentedController() const { return m_presented; }
    // The stack that shows: this one, or the topmost stack presented over it.
    NavigationController *topmostController();
    NavigationController *presentingController() const { return m_presenting; }

    NavigationBar *navigationBar() const { return m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // Ends a running transition at once (its completion runs now).
    void finishTransition();
    bool isInTransition() const;

signals:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect contentRect() const;
    void adopt(ViewController *controller);
    void layoutStack();
    void slide(std::function<void(qreal)> step, std::function<void()> done);
    void transitionTo(const QList<ViewController *> &stack, bool push, bool animated);
    bool isOnScreen() const;
    // Shows or hides this stack's screens and bar under a stack presented over all of it.
    void setContentCovered(bool covered);
    static void releaseFocusIn(QWidget *area);
    // Every screen of this stack and of the stacks over it is leaving (the stack is dismissed).
    void sendLeftToAll();
    // Stack changes asked for by a screen's hooks while a transition is being set up wait until it is.
    bool deferWhileSettingUp(std::function<void()> operation);
    void runDeferred();

    NavigationBar *m_bar = nullptr;
    QWidget *m_content = nullptr;
    QList<QPointer<ViewController>> m_stack;
    QPointer<NavigationController> m_presented;
    QPointer<NavigationController> m_presenting;
    QPointer<QVariantAnimation> m_animation;
    std::function<void()> m_animationDone;
    bool m_barHidden = false;
    bool m_covered = false;
    bool m_contentCovered = false;
    int m_settingUp = 0;
    QList<std::function<void()>> m_deferred;
};
