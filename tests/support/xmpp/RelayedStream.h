#pragma once

#include "push/XmppReconnect.h"
#include "push/XmppStream.h"
#include "tests/support/xmpp/TcpRelay.h"

#include <QSignalSpy>

#include <memory>

class Prosody;

// A stream that reaches the server through a relay the test can cut or freeze, watched by the reconnect
// module as the application watches it, with spies on its sign-ins and losses. It is not connected yet:
// the test decides how the stream signs in (every time, or only the first time as the login does).
struct RelayedStream {
    RelayedStream(const Prosody &server, const QString &user, const QString &resource);

    std::unique_ptr<TcpRelay> relay;
    std::unique_ptr<XmppStream> stream;
    std::unique_ptr<XmppReconnect> reconnect;
    std::unique_ptr<QSignalSpy> authenticated;
    std::unique_ptr<QSignalSpy> disconnected;
};
