#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A pushed message of the demo: what the back end puts into the JSON body of an XMPP message.
struct DemoMessage {
    int type = 0; // 1 points, 2 activity, 3 other
    QString sender;
    QString title;
    QString content; // with the push markup: "<br>" and "#url#address#/url#"
    QString stime;   // "yyyy-MM-dd HH:mm:ss"

    QString toJson() const; // the compact body text
};

// The demo messages (every type, with and without links) and the notice pages their links lead to, which
// the development back end serves at "/mt/notice/<n>.html".
class DemoMessages {
public:
    // The messages, newest first, sent shortly before `now`; links point at the back end `host`
    // ("127.0.0.1:8686"), one of them without "http://" as the back end sometimes writes them.
    static QList<DemoMessage> all(const QString &host, const QDateTime &now);

    static int noticeCount();
    static QString noticePath(int number);    // "/mt/notice/1.html"
    static QByteArray noticePage(int number); // HTML; empty for an unknown number
};
