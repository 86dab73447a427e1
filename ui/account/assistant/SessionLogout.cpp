/*
 * Logs out locally, closes any open push stream and pops the caller's stack to its root.
 */
#include "SessionLogout.h"

#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ViewController.h"
#include "push/XMPPManager.h"
#include "push/XmppStream.h"

void SessionLogout::returnToLogin(ViewController *screen) {
    UserDefaults::standard().setValue(QStringLiteral("isLogin"), false);
    XmppStream *stream = XMPPManager::getInstance();
    if (stream && stream->state() != XmppStream::State::Disconnected)
        stream->disconnect();
    // A null screen, or one outside a navigation stack, is still logged out; only the pop is
    // skipped.
    if (screen && screen->navigationController())
        screen->navigationController()->popToRootViewController(true);
}
