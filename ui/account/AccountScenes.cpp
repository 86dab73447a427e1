#include "AccountScenes.h"

#include "ui/account/location/NewLoactionViewController.h"
#include "ui/account/passwords/ExChangePwdViewController.h"
#include "ui/account/passwords/ModifiPwdViewController.h"
#include "ui/account/passwords/ResetPasswordViewController.h"

#include "platform/screens/Storyboard.h"

void registerAccountScenes() {
    Storyboard &board = Storyboard::main();

    // Password forms and the store location; the settings screens open them.
    board.registerScene(QStringLiteral("resetpwd"), [] { return new ResetPasswordViewController(); });
    board.registerScene(QStringLiteral("ModifiPwdViewController"),
                        [] { return new ModifiPwdViewController(); });
    board.registerScene(QStringLiteral("ExChangePwdViewController"),
                        [] { return new ExChangePwdViewController(); });
    board.registerScene(QStringLiteral("NewLoactionViewController"),
                        [] { return new NewLoactionViewController(); });
    board.registerSegue(QStringLiteral("to_modifi"), QStringLiteral("ModifiPwdViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("to_modifi2"), QStringLiteral("ModifiPwdViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("to_location"), QStringLiteral("NewLoactionViewController"),
                        SegueKind::Push);
}
