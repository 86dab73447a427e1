#include "DemoPusher.h"

#include "push/XmppStream.h"

#include <QTimer>

#include <gloox/message.h>

DemoPusher::DemoPusher(const Account &account, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_stream(new XmppStream(this)) {}

DemoPusher::~DemoPusher() = default;

void DemoPusher::push(const QString &phone, const QList<DemoMessage> &messages, int intervalMs,
                      std::function<void(const QString &error)> done) {
    m_to = phone + QLatin1Char('@') + m_account.domain;
    m_pending = messages;
    m_intervalMs = intervalMs;
    m_done = std::move(done);

    m_stream->setHostName(m_account.host);
    m_stream->setHostPort(m_account.port);
    if (!m_stream->setMyJID(m_account.user, m_account.domain, QStringLiteral("demo-push"))) {
        finish(m_stream->errorString());
        return;
    }
    connect(m_stream, &XmppStream::connected, this,
            [this] { m_stream->authenticateWithPassword(m_account.password); });
    connect(m_stream, &XmppStream::authenticated, this, &DemoPusher::sendNext);
    connect(m_stream, &XmppStream::authenticationFailed, this, [this](const QString &condition) {
        finish(QStringLiteral("the push sender could not sign in (%1)").arg(condition));
    });
    connect(m_stream, &XmppStream::disconnected, this, [this](const QString &reason) {
        finish(QStringLiteral("the XMPP server closed the stream (%1)").arg(reason));
    });
    if (!m_stream->connectToServer())
        finish(m_stream->errorString());
}

void DemoPusher::sendNext() {
    if (m_pending.isEmpty()) {
        // Lets the last stanza leave before the stream closes.
        QTimer::singleShot(200, this, [this] { finish(QString()); });
        return;
    }
    const DemoMessage message = m_pending.takeFirst();
    const gloox::Message stanza(gloox::Message::Chat, gloox::JID(m_to.toStdString()),
                                message.toJson().toStdString());
    if (!m_stream->sendElement(*std::unique_ptr<gloox::Tag>(stanza.tag()))) {
        finish(QStringLiteral("the stream closed while sending"));
        return;
    }
    QTimer::singleShot(m_intervalMs, this, &DemoPusher::sendNext);
}

void DemoPusher::finish(const QString &error) {
    if (!m_done)
        return;
    auto done = std::move(m_done);
    m_done = nullptr;
    m_stream->disconnect();
    done(error);
}
