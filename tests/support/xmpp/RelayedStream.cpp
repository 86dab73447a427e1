/*
 * Builds the relayed stream: the relay listens on a free loopback port and the stream is pointed
 * at that port instead of the server's, then the reconnect module and the two spies are attached.
 */
#include "RelayedStream.h"

#include "tests/support/xmpp/Prosody.h"

RelayedStream::RelayedStream(const Prosody &server, const QString &user, const QString &resource)
    : relay(std::make_unique<TcpRelay>(server.host(), server.port()))
    , stream(std::make_unique<XmppStream>())
    , reconnect(std::make_unique<XmppReconnect>()) {
    relay->listen();
    stream->setHostName(server.host());
    // The stream dials the relay, not the server, so cutAll() or freezeAll() acts on this stream's
    // traffic.
    stream->setHostPort(relay->port());
    stream->setMyJID(user, server.domain(), resource);
    reconnect->activate(stream.get());
    reconnect->setAutoReconnect(true);
    authenticated = std::make_unique<QSignalSpy>(stream.get(), &XmppStream::authenticated);
    disconnected = std::make_unique<QSignalSpy>(stream.get(), &XmppStream::disconnected);
}
