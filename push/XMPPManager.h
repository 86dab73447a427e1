#pragma once

#include <QString>

#include <memory>

namespace gloox {
class Tag;
}
class XmppStream;

// Holder of the process-wide XMPP stream and builder of the presence the client announces. It keeps no
// state of its own: every instance hands out the same stream.
class XMPPManager {
public:
    // The shared stream, made (unconnected) on the first call and the same object afterwards. It lives
    // until the application object goes.
    static XmppStream *getInstance();

    // Sends the presence for `state` on the stream: "0" online, "1" away, anything else with empty show
    // and status. False when there is no stream or it is not open.
    static bool setPresence(XmppStream *stream, const QString &state);

    // <presence> with "priority" "1", "show" and "status", in that order.
    static std::unique_ptr<gloox::Tag> presence(const QString &state);
};
