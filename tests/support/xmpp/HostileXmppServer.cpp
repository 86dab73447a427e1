/*
 * Runs a loopback TCP server that either answers clients itself or pipes each connection to an
 * upstream server, and can later turn piped connections hostile through attack(). accept() routes
 * each new socket by behaviour; answer() replies to a stream opening with a fixed header and SASL
 * mechanisms; pipe() wires a client socket to a fresh upstream socket and records a Pipe whose
 * attacked flag cuts the upstream side off. Bytes from clients are appended to m_received, and
 * bytes of attacks are counted in m_attackBytes. setUpstream() comes before relayed connections
 * arrive, since pipe() connects at once.
 */
#include "HostileXmppServer.h"

#include <QTcpSocket>

namespace {

// One MiB; flood() tops the socket up whenever less than this is waiting to be written.
constexpr qint64 FloodBlock = 1024 * 1024;

QByteArray nestedStanza() {
    // Each level adds "<a>" and "</a>", 7 bytes, so a million levels make 7,000,000 bytes plus the
    // outer tags; reserving first keeps the two appends from reallocating.
    constexpr int Levels = 1000000;
    QByteArray stanza = "<message from='push@venora.test' type='chat'>";
    stanza.reserve(stanza.size() + Levels * 7 + 10);
    stanza += QByteArray("<a>").repeated(Levels);
    stanza += QByteArray("</a>").repeated(Levels);
    stanza += "</message>";
    return stanza;
}

} // namespace

HostileXmppServer::HostileXmppServer(Behaviour behaviour, QObject *parent)
    : QObject(parent)
    , m_behaviour(behaviour) {
    connect(&m_server, &QTcpServer::newConnection, this, &HostileXmppServer::accept);
}

bool HostileXmppServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void HostileXmppServer::setUpstream(const QString &host, quint16 port) {
    m_upstreamHost = host;
    m_upstreamPort = port;
}

void HostileXmppServer::accept() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_accepted;
        // Parenting to the server frees the socket with it even if the peer never disconnects;
        // otherwise deleteLater frees it on disconnect.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_behaviour == Behaviour::Relay || m_behaviour == Behaviour::RelayWithoutStreamManagementAnswer) {
            pipe(socket);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray data = socket->readAll();
            m_received += data;
            answer(socket, data);
        });
    }
}

void HostileXmppServer::answer(QTcpSocket *socket, const QByteArray &data) {
    // Only data holding a stream opening gets a reply, so anything later, such as the
    // authentication, is never answered in the non-relay behaviours.
    if (m_behaviour == Behaviour::Silent || !data.contains("<stream:stream"))
        return;
    QByteArray mechanisms = "<mechanism>PLAIN</mechanism>";
    // SilentInSignIn lists SCRAM-SHA-1 ahead of PLAIN.
    if (m_behaviour == Behaviour::SilentInSignIn)
        mechanisms.prepend("<mechanism>SCRAM-SHA-1</mechanism>");
    socket->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                  "xmlns:stream='http://etherx.jabber.org/streams' id='h1' from='venora.test' "
                  "version='1.0'><stream:features><mechanisms "
                  "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                  mechanisms + "</mechanisms></stream:features>");
}

void HostileXmppServer::pipe(QTcpSocket *client) {
    auto *upstream = new QTcpSocket(this);
    connect(upstream, &QTcpSocket::disconnected, upstream, &QObject::deleteLater);
    m_pipes.append(Pipe{client, upstream});
    // The lambdas capture this index rather than a reference, because appending to m_pipes can
    // move its elements; entries are never removed, so the index stays valid.
    const qsizetype index = m_pipes.size() - 1;
    const auto toUpstream = [this, client, upstream] {
        // Client data that arrives before the upstream connects stays buffered in the client
        // socket; the connected signal runs this again to pass it on.
        if (upstream->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray data = client->readAll();
        m_received += data;
        if (m_behaviour == Behaviour::RelayWithoutStreamManagementAnswer)
            data.replace(QByteArray("<enable xmlns='urn:xmpp:sm:3'/>"), QByteArray());
        upstream->write(data);
    };
    connect(client, &QTcpSocket::readyRead, upstream, toUpstream);
    connect(upstream, &QTcpSocket::connected, upstream, toUpstream);
    connect(upstream, &QTcpSocket::readyRead, client, [this, index, client, upstream] {
        const QByteArray data = upstream->readAll();
        // Once attack() marks this pipe, upstream replies are still read but dropped, so only
        // attack data reaches the client.
        if (!m_pipes[index].attacked)
            client->write(data);
    });
    connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    upstream->connectToHost(m_upstreamHost, m_upstreamPort);
}

void HostileXmppServer::attack(Attack attack) {
    for (Pipe &pipe : m_pipes) {
        // The QPointer is null once the client socket has been deleted; pipes already attacked are
        // skipped, so a second attack() only reaches pipes not yet attacked.
        if (!pipe.client || pipe.client->state() != QAbstractSocket::ConnectedState || pipe.attacked)
            continue;
        pipe.attacked = true;
        if (attack == Attack::NestedStanza) {
            const QByteArray stanza = nestedStanza();
            m_attackBytes += stanza.size();
            pipe.client->write(stanza);
        } else if (attack == Attack::StreamError) {
            m_attackBytes += pipe.client->write(
                "<stream:error><internal-server-error xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                "</stream:error></stream:stream>");
            // disconnectFromHost() waits until the queued error has been written before closing.
            pipe.client->disconnectFromHost();
        } else {
            // The body is opened and never closed, so every flood block lands inside this one
            // stanza.
            m_attackBytes += pipe.client->write("<message from='push@venora.test' type='chat'><body>");
            flood(pipe.client);
        }
    }
}

// Keeps about one block waiting in the socket, so the flood costs this process little however long it runs.
void HostileXmppServer::flood(QTcpSocket *client) {
    const QByteArray block(FloodBlock, 'x');
    const auto refill = [this, client, block] {
        // Writing only while less than one block is pending keeps at most about two queued: with
        // half a MiB waiting a new block goes in, with a full MiB waiting nothing does. Once the
        // client disconnects the refills stop.
        if (client->state() == QAbstractSocket::ConnectedState && client->bytesToWrite() < FloodBlock)
            m_attackBytes += client->write(block);
    };
    connect(client, &QTcpSocket::bytesWritten, client, refill);
    // The first call starts the flood; every later block comes from bytesWritten.
    refill();
}
