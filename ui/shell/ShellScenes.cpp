#include "ShellScenes.h"

#include "LoginViewController.h"
#include "PlaceholderViewController.h"

#include "app/state/LegacyNumber.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"

namespace {

Storyboard::Factory placeholder(const QString &name) {
    return [name] { return new PlaceholderViewController(name); };
}

// Until the home page is built, its stand-in passes the login's "isQuick" on as the page will: "0" opens the
// scan screen over it at once.
ViewController *homePagePlaceholder() {
    auto *page = new PlaceholderViewController(QStringLiteral("首页"));
    page->setDidLoad([](PlaceholderViewController *self) {
        if (LegacyNumber::intValue(self->property("isQuick")) != 0 || !self->navigationController())
            return;
        if (ViewController *scan = Storyboard::main().instantiate(QStringLiteral("scancodesid")))
            self->navigationController()->pushViewController(scan, false);
    });
    return page;
}

} // namespace

void registerShellScenes() {
    Storyboard &board = Storyboard::main();
    board.registerScene(QStringLiteral("login"), [] { return new LoginViewController(); });
    board.setInitialScene(QStringLiteral("login"));

    // Stand-ins for screens that are not built yet; registering the real scene or segue replaces them.
    board.registerScene(QStringLiteral("homepagesid"), homePagePlaceholder);
    board.registerScene(QStringLiteral("scancodesid"), placeholder(QStringLiteral("扫码")));
    board.registerScene(QStringLiteral("userinfonew"), placeholder(QStringLiteral("完善资料")));
    board.registerScene(QStringLiteral("registernew"), placeholder(QStringLiteral("注册")));
    board.registerScene(QStringLiteral("resetpwd"), placeholder(QStringLiteral("找回密码")));
    board.registerSegue(QStringLiteral("to_userinfonew"), QStringLiteral("userinfonew"), SegueKind::Push);
    board.registerSegue(QStringLiteral("to_registernew"), QStringLiteral("registernew"), SegueKind::Present);
    board.registerSegue(QStringLiteral("to_resetpwd"), QStringLiteral("resetpwd"), SegueKind::Push);
}
