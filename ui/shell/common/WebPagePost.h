#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QWebEngineHttpRequest;

// The one way the client opens a back-end page with the user's identity: a POST to the web base URL +
// "/mt/pageView", each value encrypted, signed with the session's "signHeader".
class WebPagePost {
public:
    // Name and plain value, in the order the page expects them.
    using Fields = QList<QPair<QString, QString>>;

    static QString path() { return QStringLiteral("/mt/pageView"); }
    static QUrl url();

    // "name=<cipher>&name=<cipher>...": each value is the Base64 text of its encryption, unchanged (the back
    // end reads it so, without percent-decoding).
    static QByteArray body(const Fields &fields);

    // The POST for a web view: the body, "signHeader" and the form's Content-Type (the browser sends none
    // for a request built by hand).
    static QWebEngineHttpRequest request(const Fields &fields);

    // A user default as the plain value of a field.
    static QString userDefault(const QString &key);
};
