#include "ShellScenes.h"

#include "HomePageViewController.h"
#include "LearnFieldViewController.h"
#include "LoginViewController.h"
#include "PlaceholderViewController.h"
#include "SetWebViewController.h"
#include "SettingTableViewController.h"
#include "TerminalSetTableViewController.h"
#include "ui/shell/messages/InformationViewController.h"
#include "ui/shell/messages/MsgDetailViewController.h"
#include "ui/shell/messages/MsgListViewController.h"

#include "platform/screens/Storyboard.h"
#include "platform/web/WebProfile.h"

namespace {

Storyboard::Factory placeholder(const QString &name) {
    return [name] { return new PlaceholderViewController(name); };
}

} // namespace

void registerShellScenes() {
    Storyboard &board = Storyboard::main();
    board.registerScene(QStringLiteral("login"), [] { return new LoginViewController(); });
    board.setInitialScene(QStringLiteral("login"));

    // Stand-ins for screens that are not built yet; registering the real scene or segue replaces them.
    board.registerScene(QStringLiteral("homepagesid"), [] { return new HomePageViewController(); });
    board.registerScene(QStringLiteral("scancodesid"), placeholder(QStringLiteral("扫码")));
    board.registerSegue(QStringLiteral("to_userinfonew"), QStringLiteral("userinfonew"), SegueKind::Push);
    board.registerSegue(QStringLiteral("to_resetpwd"), QStringLiteral("resetpwd"), SegueKind::Push);

    // The home page's destinations.
    const struct {
        const char *segue;
        const char *scene;
        const char *title;
    } homeTargets[] = {
        {"to_ter1percentre_new", "TerPersonCentreViewController", nullptr},
        {"to_doorshop", "TerDoorShopViewController", nullptr},
        {"to_ter2percentre_new", "Ter2PersonCentreViewController", nullptr},
        {"to_yitihua", "TerIntegrationViewController", nullptr},
    };
    for (const auto &target : homeTargets) {
        const QString scene = QString::fromLatin1(target.scene);
        if (target.title) // no title: the screen's own area registers the scene
            board.registerScene(scene, placeholder(QString::fromUtf8(target.title)));
        board.registerSegue(QString::fromLatin1(target.segue), scene, SegueKind::Push);
    }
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

void prepareShellBeforeApplication() {
    WebProfile::prepareApplication();
    WebProfile::registerCommandScheme("url");
}
