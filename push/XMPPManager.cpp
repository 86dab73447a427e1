/*
 * Creates the one XmppStream the process shares, under the application object, and builds and
 * sends the client's presence through it.
 */
#include "XMPPManager.h"

#include "XmppStream.h"

#include <QCoreApplication>
#include <QPointer>

#include <gloox/tag.h>

XmppStream *XMPPManager::getInstance() {
    static QPointer<XmppStream> stream;
    static bool made = false;
    // Created once only: after the application object deletes the stream, the QPointer reads null
    // and every later call returns null.
    if (!made) {
        made = true;
        stream = new XmppStream(QCoreApplication::instance());
    }
    return stream;
}

std::unique_ptr<gloox::Tag> XMPPManager::presence(const QString &state) {
    QString show;
    QString status;
    if (state == QLatin1String("0")) {
        show = QStringLiteral("chat");
        status = QStringLiteral("在线");
    } else if (state == QLatin1String("1")) {
        show = QStringLiteral("xa");
        status = QStringLiteral("离开");
    }
    auto element = std::make_unique<gloox::Tag>("presence");
    // Each child Tag is made with the element as its parent, which owns and frees it; an unknown
    // state still adds empty "show" and "status".
    new gloox::Tag(element.get(), "priority", "1");
    new gloox::Tag(element.get(), "show", show.toStdString());
    new gloox::Tag(element.get(), "status", status.toStdString());
    return element;
}

bool XMPPManager::setPresence(XmppStream *stream, const QString &state) {
    if (!stream)
        return false;
    return stream->sendElement(*presence(state));
}
