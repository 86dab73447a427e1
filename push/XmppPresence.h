#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

namespace gloox {
class Tag;
}

// A presence stanza as it arrived (subscription requests included; their `type` says so).
struct XmppPresence {
    QString from;
    QString to;
    QString type; // empty for "available"
    QString show;
    QString status;
    int priority = 0;
    std::shared_ptr<const gloox::Tag> stanza;
};

Q_DECLARE_METATYPE(XmppPresence)
