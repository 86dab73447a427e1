#pragma once

#include "tools/devserver/DemoMessages.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class XmppStream;

// Plays the back end's push sender: signs in to the XMPP server as the configured push sender account and
// sends demo messages, one body each, to a phone's account.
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

    // Signs in, sends the messages to phone@domain `intervalMs` apart, then closes the stream. `done` gets
    // an empty text on success, else what went wrong.
    void push(const QString &phone, const QList<DemoMessage> &messages, int intervalMs,
              std::function<void(const QString &error)> done);

private:
    void sendNext();
    void finish(const QString &error);

    Account m_account;
    XmppStream *m_stream;
    QString m_to;
    QList<DemoMessage> m_pending;
    int m_intervalMs = 0;
    std::function<void(const QString &)> m_done;
};
