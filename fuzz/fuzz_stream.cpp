// The push stream's reader: bytes from the server, cut into pieces where the first byte says, go through the
// client's stanza scanner into gloox; out come stanzas or a close. Every stanza gloox delivers must be within
// the scanner's caps, and the scanner must come to the same verdict however the bytes are cut.
#include "push/GlooxClient.h"
#include "push/StanzaScanner.h"

#include <gloox/connectionbase.h>
#include <gloox/jid.h>
#include <gloox/tag.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Small caps, so that short inputs reach them.
const StanzaScanner::Limits Limits{3, 2048};

// A connection that is open, takes whatever is sent and reads nothing by itself.
class OpenConnection : public gloox::ConnectionBase {
public:
    explicit OpenConnection(gloox::ConnectionDataHandler *handler)
        : gloox::ConnectionBase(handler) {
        m_state = gloox::StateConnected;
    }
    gloox::ConnectionError connect() override { return gloox::ConnNoError; }
    gloox::ConnectionError recv(int) override { return gloox::ConnNoError; }
    bool send(const std::string &) override { return true; }
    gloox::ConnectionError receive() override { return gloox::ConnNoError; }
    void disconnect() override { m_state = gloox::StateDisconnected; }
    void getStatistics(long int &totalIn, long int &totalOut) override { totalIn = totalOut = 0; }
    gloox::ConnectionBase *newInstance() const override { return new OpenConnection(m_handler); }
};

// Depth and bytes of names, attributes and text, walked without recursion.
void checkWithinLimits(const gloox::Tag &stanza) {
    std::vector<std::pair<const gloox::Tag *, int>> pending{{&stanza, 1}};
    std::size_t bytes = 0;
    while (!pending.empty()) {
        const auto [tag, depth] = pending.back();
        pending.pop_back();
        if (depth > Limits.depth)
            std::abort();
        bytes += tag->name().size() + tag->cdata().size();
        for (const gloox::Tag::Attribute *attribute : tag->attributes())
            bytes += attribute->name().size() + attribute->value().size();
        for (const gloox::Tag *child : tag->children())
            pending.emplace_back(child, depth + 1);
    }
    if (bytes > Limits.bytes)
        std::abort();
}

// Every element gloox completes between stanzas passes here, a stanza or not.
class CheckedClient : public GlooxClient {
public:
    using GlooxClient::GlooxClient;
    void handleTag(gloox::Tag *tag) override {
        if (tag)
            checkWithinLimits(*tag);
        GlooxClient::handleTag(tag);
    }
};

class Reader : public GlooxClient::Observer {
public:
    void streamOpened() override {}
    void sessionEstablished() override {}
    void stanzaReceived(const gloox::Tag &stanza) override {
        delete stanza.clone(); // what the stream does with every stanza
    }
    void serverHeard() override {}
    void closed(gloox::ConnectionError, const QString &, const QStringList &, const QString &) override {
        isClosed = true;
    }
    bool isClosed = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    StanzaScanner whole(Limits);
    StanzaScanner cut(Limits);
    whole.scan(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        cut.scan(bytes.substr(at, piece));
    if (whole.verdict() != cut.verdict())
        std::abort();

    Reader reader;
    gloox::JID jid;
    jid.setUsername("13800000006");
    jid.setServer("venora.test");
    jid.setResource("lumio_app");
    CheckedClient client(jid, &reader, false, Limits);
    client.setTls(gloox::TLSDisabled);
    auto *connection = new OpenConnection(&client);
    client.setConnectionImpl(connection);
    for (std::size_t at = 0; at < bytes.size() && !reader.isClosed; at += piece)
        client.handleReceivedData(connection, std::string(bytes.substr(at, piece)));
    return 0;
}
