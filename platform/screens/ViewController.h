#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class NavigationController;
class NavigationItem;

// One screen. The navigation controller calls the life-cycle hooks: viewDidLoad once, lazily, before the
// first appearance; then viewWillAppear / viewDidAppear and viewWillDisappear / viewDidDisappear around every
// transition that shows or hides it.
class ViewController : public QWidget {
    Q_OBJECT
public:
    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    bool isViewLoaded() const { return m_viewLoaded; }
    void loadViewIfNeeded();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return m_appearance; }

    NavigationItem *navigationItem();
    QString title() const;
    void setTitle(const QString &title); // the navigation item's title

    NavigationController *navigationController() const { return m_navigationController; }

    // The scene this screen was made from by the storyboard registry (empty when made directly).
    QString sceneIdentifier() const { return m_sceneIdentifier; }
    void setSceneIdentifier(const QString &identifier) { m_sceneIdentifier = identifier; }

    // Looks the segue up in the registry "Main", makes its destination, calls prepareForSegue, then pushes it
    // on this screen's stack or presents it in a stack of its own. An unknown segue is logged and ignored.
    void performSegue(const QString &identifier, const QVariant &sender = {});
    virtual void prepareForSegue(const QString &identifier, ViewController *destination,
                                 const QVariant &sender) {}

    // A 44 x 44 button with "backitem.png" as the left bar item; a tap calls backButtonPressed().
    void installStandardBackButton();
    virtual void backButtonPressed(); // pops this screen, animated

    // Runs for every screen as it leaves its stack (popped, replaced, or in a stack that is dismissed). The
    // application cancels there the requests the screen still waits for: no reply reaches a screen on its
    // way out, and a touch-blocking load that is left ends with it.
    static void setLeaveHandler(std::function<void(ViewController *screen)> handler);
    // Whether the user's back (the bar's back button, Esc, Alt+Left) may take the screen away now. The
    // application says no while the screen waits for a request that changes something on the back end: back
    // then does nothing, and the request goes on under its touch-blocking HUD to show how it ended.
    static void setLeaveGuard(std::function<bool(const ViewController *screen)> mayLeave);
    bool mayGoBack() const;

    // Shortcuts to this screen's navigation controller (nothing happens without one).
    void presentViewController(NavigationController *controller, bool animated);
    void presentViewController(ViewController *controller, bool animated); // wrapped in a stack of its own
    void dismissViewController(bool animated);

private:
    friend class NavigationController;
    void setNavigationController(NavigationController *controller) { m_navigationController = controller; }
    void sendWillAppear(bool animated);
    void sendDidAppear(bool animated);
    void sendWillDisappear(bool animated);
    void sendDidDisappear(bool animated);
    static void sendLeft(ViewController *screen);

    NavigationItem *m_navigationItem = nullptr;
    NavigationController *m_navigationController = nullptr;
    QString m_sceneIdentifier;
    bool m_viewLoaded = false;
    Appearance m_appearance = Appearance::Disappeared;
};
