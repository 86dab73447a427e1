#include "ShellScenes.h"

#include "LoginViewController.h"

#include "platform/Storyboard.h"

void registerShellScenes() {
    Storyboard &board = Storyboard::main();
    board.registerScene(QStringLiteral("login"), [] { return new LoginViewController(); });
    board.setInitialScene(QStringLiteral("login"));
}
