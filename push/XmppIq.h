#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

namespace gloox {
class Tag;
}

// An IQ stanza addressed to the client. Every "get" and "set" counts as handled: the stream never
// answers one with an error (only XMPP pings are answered, with a result).
struct XmppIq {
    QString from;
    QString to;
    QString type; // "get", "set", "result" or "error"
    QString id;
    QString payloadName;      // name of the first child element, empty when there is none
    QString payloadNamespace; // its namespace
    std::shared_ptr<const gloox::Tag> stanza;
};

Q_DECLARE_METATYPE(XmppIq)
