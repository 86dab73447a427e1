#pragma once

#include "tools/devserver/DemoMessages.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class XmppStream;
struct XmppIq;

// Plays the back end's push sender: signs in to the XMPP server as the configured push sender account (on a
// resource of its own per run, so that runs at the same time do not throw each other out) and sends demo
// messages, one body each, to a phone's account. Every CheckpointEvery messages, and after the last, it asks
// the server for a ping answer: the server answers in order, so an answer says that it has taken every
// message sent before the ping. The stream closes only once the last one is confirmed.
class DemoPusher : public QObject {
    Q_OBJECT
public:
    struct Account {
        QString host;
        quint16 port = 5222;
        QString user; // the push sender's user part
        QString domain;
        QString password;
    };

    explicit DemoPusher(const Account &account, QObject *parent = nullptr);
    ~DemoPusher() override;

    static constexpr int CheckpointEvery = 500;
    static constexpr int ConfirmTimeoutMs = 30000;

    // Signs in, sends the messages to phone@domain `intervalMs` apart, then closes the stream once the server
    // confirmed the last. `done` gets an empty text when the server took every message, else what went
    // wrong; taken() says how many it confirmed either way.
    void push(const QString &phone, const QList<DemoMessage> &messages, int intervalMs,
              std::function<void(const QString &error)> done);

    int sent() const { return m_sent; }
    int taken() const { return m_taken; }
    QString resource() const { return m_resource; }

private:
    void sendNext();
    void askForConfirmation();
    void handleAnswer(const XmppIq &iq);
    void finish(const QString &error);

    Account m_account;
    XmppStream *m_stream;
    QString m_to;
    QList<DemoMessage> m_pending;
    int m_intervalMs = 0;
    int m_sent = 0;
    int m_taken = 0;
    QString m_resource;
    QHash<QString, int> m_checkpoints; // ping id -> messages sent before it
    QString m_lastCheckpoint;
    QTimer *m_confirmTimer;
    std::function<void(const QString &)> m_done;
};
