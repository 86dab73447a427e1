#pragma once

#include "core/AppConfig.h"
#include "platform/overlays/ActionSheet.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhoneWindow.h"
#include "platform/screens/ViewController.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One application under test: a temporary data folder with a test configuration (no launch pause),
// durations scaled to nothing, the styled navigation bar, and a shown 375 x 667 window whose root stack the
// test fills. Everything is put back when the harness goes.
class AppHarness {
public:
    struct Options {
        double durationScale = 0.0;
        bool showWindow = true;
    };

    AppHarness();
    explicit AppHarness(const Options &options);
    ~AppHarness();

    AppHarness(const AppHarness &) = delete;
    AppHarness &operator=(const AppHarness &) = delete;

    QString dataFolder() const { return m_dataFolder.path(); }
    AppConfig &config() { return m_config; }
    void applyConfig(); // after changing config()

    PhoneWindow *window() const { return m_window.get(); }
    NavigationController *navigationController() const;
    // Puts the screen at the root of the window's stack (deleting what was there) and lets it appear.
    void setRoot(ViewController *controller);

    // Puts a plain screen of the given name at the root, standing in for the screen this one is opened
    // from, pushes the screen over it and lets it load and appear; the stand-in is returned.
    ViewController *showOver(ViewController *screen, const QString &rootName);

    // Scenes standing in for the screens a test does not look into: plain screens with the given name.
    static void registerStandInScene(const QString &sceneId, const QString &name);
    // Each segue pushes a stand-in scene named after the segue.
    static void registerStandInSegues(const QStringList &segueIds);

    ViewController *topViewController() const; // the visible screen, a presented stack's top included
    QString topName() const;                   // its object name once queued events ran; empty without one

    // Waits (a few seconds at most) until the visible screen is a T; null when it never is.
    template <typename T> T *waitForTop(int timeoutMs = 5000) const {
        T *top = nullptr;
        (void)QTest::qWaitFor([&] { return (top = qobject_cast<T *>(topViewController())) != nullptr; },
                              timeoutMs);
        return top;
    }

    AlertView *visibleAlert() const { return AlertView::topVisible(); }
    AlertView *waitForAlert(int timeoutMs = 5000) const;
    // Presses a button of the visible alert; false when none shows or it has no such button.
    bool pressAlertButton(const QString &title);
    ActionSheet *visibleActionSheet() const { return ActionSheet::topVisible(); }
    bool pressActionSheetButton(const QString &title);

    // The HUD after the queued operations ran.
    struct Hud {
        bool showing;
        QString status;
        ProgressHUD::Mark mark;
        bool blocksTouches;
    };
    Hud hud() const;
    // Stops the clock (until the harness goes), so that hudSeconds() reads a HUD's duration exactly.
    static void freezeClock();
    // How long the HUD shows before it hides, in unscaled seconds (after freezeClock()); -1 when it stays.
    static double hudSeconds();

    // Runs the event loop for a moment (posted events, zero-length timers, deferred deletes).
    static void settle(int milliseconds = 0);

    // Types text into a field as a user does: ASCII key by key (QTest::keyClicks), anything else committed
    // through the input method, as a Chinese input method hands it over.
    static void type(QWidget *field, const QString &text);

private:
    QTemporaryDir m_dataFolder;
    AppConfig m_config;
    double m_previousScale;
    std::unique_ptr<PhoneWindow> m_window;
};
