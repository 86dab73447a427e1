#include "SessionLogout.h"

#include "AccountCache.h"
#include "AppDelegate.h"
#include "PushMessageReceiver.h"

#include "core/UnreadCount.h"
#include "platform/device/UserDefaults.h"
#include "platform/screens/NavigationController.h"
#include "push/XMPPManager.h"
#include "push/XmppReconnect.h"
#include "push/XmppStream.h"

#include <gloox/tag.h>

void SessionLogout::logOut(NavigationController *navigation, bool animated) {
    UserDefaults::standard().setValue(QStringLiteral("isLogin"), false);
    UnreadCount::instance().endSession();
    AccountCache::clear();
    UserDefaults::standard().synchronize();

    if (AppDelegate *delegate = AppDelegate::instance()) {
        if (delegate->xmppReconnect())
            delegate->xmppReconnect()->stop();
        // Pushes of this account still on their way are stored, never shown to the next one.
        if (delegate->pushMessageReceiver())
            delegate->pushMessageReceiver()->endAccountSession();
    }
    XmppStream *stream = XMPPManager::getInstance();
    if (stream->isConnected()) {
        gloox::Tag presence("presence");
        presence.addAttribute("type", "unavailable");
        stream->sendElement(presence);
    }
    // Also a stream still opening: left alone it would sign the old account in after the logout.
    stream->disconnect();

    if (navigation)
        navigation->popToRootViewController(animated);
}
