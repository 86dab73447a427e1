#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

namespace gloox {
class Tag;
}

// A message stanza as it arrived. `body` is the text of the first <body> child with XML escapes
// resolved ("&lt;br&gt;" on the wire is "<br>" here); `stanza` is the received element itself.
struct XmppMessage {
    QString from;
    QString to;
    QString type; // the "type" attribute as sent; empty when absent
    QString id;
    QString body;
    bool hasBody = false;
    std::shared_ptr<const gloox::Tag> stanza;
};

Q_DECLARE_METATYPE(XmppMessage)
