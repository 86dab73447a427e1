#include "HostileXmppServer.h"

#include <QTcpSocket>

HostileXmppServer::HostileXmppServer(Behaviour behaviour, QObject *parent)
    : QObject(parent)
    , m_behaviour(behaviour) {
    connect(&m_server, &QTcpServer::newConnection, this, &HostileXmppServer::accept);
}

bool HostileXmppServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void HostileXmppServer::accept() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_accepted;
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray data = socket->readAll();
            m_received += data;
            if (m_behaviour == Behaviour::Silent || !data.contains("<stream:stream"))
                return;
            QByteArray mechanisms = "<mechanism>PLAIN</mechanism>";
            if (m_behaviour == Behaviour::SilentInSignIn)
                mechanisms.prepend("<mechanism>SCRAM-SHA-1</mechanism>");
            socket->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' id='h1' from='venora.test' "
                          "version='1.0'><stream:features><mechanisms "
                          "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                          mechanisms + "</mechanisms></stream:features>");
        });
    }
}
