/*
 * Fills the main storyboard with the shell's scenes and segues, and prepares the browser side
 * before the application starts. A scene is a name bound to a factory lambda that builds a new
 * controller on every call. A segue binds a segue name to a scene name and a kind. Several segues
 * here name scenes registered elsewhere ("userinfonew", "resetpwd", the centres, "scancodesid"),
 * so they resolve only once those areas have registered them.
 */
#include "ShellScenes.h"

#include "ui/shell/home/HomePageViewController.h"
#include "ui/shell/learning/LearnFieldViewController.h"
#include "ui/shell/login/LoginViewController.h"
#include "ui/shell/messages/InformationViewController.h"
#include "ui/shell/messages/MsgDetailViewController.h"
#include "ui/shell/messages/MsgListViewController.h"
#include "ui/shell/settings/SetWebViewController.h"
#include "ui/shell/settings/SettingTableViewController.h"
#include "ui/shell/settings/TerminalSetTableViewController.h"

#include "platform/screens/Storyboard.h"
#include "platform/web/WebProfile.h"

void registerShellScenes() {
    Storyboard &board = Storyboard::main();
    board.registerScene(QStringLiteral("login"), [] { return new LoginViewController(); });
    // The login scene is registered before it is made initial, so the initial name always refers
    // to a registered scene.
    board.setInitialScene(QStringLiteral("login"));

    board.registerScene(QStringLiteral("homepagesid"), [] { return new HomePageViewController(); });
    board.registerSegue(QStringLiteral("to_userinfonew"), QStringLiteral("userinfonew"), SegueKind::Push);
    // Both of these target scenes that this function does not register.
    board.registerSegue(QStringLiteral("to_resetpwd"), QStringLiteral("resetpwd"), SegueKind::Push);

    // The home page's personal centres; the account screens register the scenes.
    const std::pair<const char *, const char *> centreSegues[] = {
        {"to_ter1percentre_new", "TerPersonCentreViewController"},
        {"to_doorshop", "TerDoorShopViewController"},
        {"to_ter2percentre_new", "Ter2PersonCentreViewController"},
        {"to_yitihua", "TerIntegrationViewController"},
    };
    // Each pair is (segue name, scene name), and the C strings are read as Latin-1; all four
    // segues push.
    for (const auto &[segue, scene] : centreSegues)
        board.registerSegue(QString::fromLatin1(segue), QString::fromLatin1(scene), SegueKind::Push);
    // The message centre.
    board.registerScene(QStringLiteral("InformationViewController"),
                        [] { return new InformationViewController(); });
    board.registerSegue(QStringLiteral("to_information"), QStringLiteral("InformationViewController"),
                        SegueKind::Push);
    board.registerScene(QStringLiteral("MsgListViewController"), [] { return new MsgListViewController(); });
    board.registerSegue(QStringLiteral("to_msglist"), QStringLiteral("MsgListViewController"),
                        SegueKind::Push);
    board.registerScene(QStringLiteral("MsgDetailViewController"),
                        [] { return new MsgDetailViewController(); });
    board.registerSegue(QStringLiteral("to_msgdetail"), QStringLiteral("MsgDetailViewController"),
                        SegueKind::Push);

    // The learning field follows the same pattern: a scene, then its push segue.
    board.registerScene(QStringLiteral("LearnFieldViewController"),
                        [] { return new LearnFieldViewController(); });
    board.registerSegue(QStringLiteral("to_learn"), QStringLiteral("LearnFieldViewController"),
                        SegueKind::Push);

    // Settings (the account forms they open are registered by the account screens).
    board.registerScene(QStringLiteral("SettingTableViewController"),
                        [] { return new SettingTableViewController(); });
    board.registerScene(QStringLiteral("TerminalSetTableViewController"),
                        [] { return new TerminalSetTableViewController(); });
    board.registerScene(QStringLiteral("SetWebViewController"), [] { return new SetWebViewController(); });
    board.registerSegue(QStringLiteral("to_set"), QStringLiteral("SettingTableViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("to_tset"), QStringLiteral("TerminalSetTableViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("to_setweb"), QStringLiteral("SetWebViewController"), SegueKind::Push);

    // Scenes registered by the screens' own areas.
    board.registerSegue(QStringLiteral("to_scancode"), QStringLiteral("scancodesid"), SegueKind::Push);
}

// Two steps: the web profile's application-wide preparation runs first, then the "url" command
// scheme is registered, the scheme the contact page relies on.
void prepareShellBeforeApplication() {
    WebProfile::prepareApplication();
    WebProfile::registerCommandScheme("url");
}
