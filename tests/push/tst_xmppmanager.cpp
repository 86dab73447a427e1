/*
 * Checks the XmppStream that XMPPManager hands out and the presence element it builds. Separate
 * XMPPManager objects and the static getInstance all return one stream, which starts disconnected.
 * presence(state) turns a state string into a bare presence element with priority, show and status
 * children in that order, and setPresence refuses a null or unopened stream.
 */
#include "push/XMPPManager.h"
#include "push/XmppStream.h"

#include <QTest>

#include <gloox/tag.h>

class TestXMPPManager : public QObject {
    Q_OBJECT

private slots:
    void everyInstanceHandsOutTheSameUnconnectedStream() {
        XMPPManager first;
        XMPPManager second;
        XmppStream *stream = first.getInstance();
        QVERIFY(stream);
        // Equal pointers from two objects and the static call show that the stream is shared
        // rather than owned per instance.
        QCOMPARE(second.getInstance(), stream);
        QCOMPARE(XMPPManager::getInstance(), stream);
        QCOMPARE(stream->state(), XmppStream::State::Disconnected);
    }

    void presenceChildrenInOrder_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("status");
        QTest::newRow("online") << "0"
                                << "chat"
                                << "在线";
        QTest::newRow("away") << "1"
                              << "xa"
                              << "离开";
        // Any state other than "0" or "1", including the empty string, still yields all three
        // children, with empty show and status text.
        QTest::newRow("other") << "2"
                               << ""
                               << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void presenceChildrenInOrder() {
        QFETCH(QString, state);
        QFETCH(QString, show);
        QFETCH(QString, status);
        const std::unique_ptr<gloox::Tag> presence = XMPPManager::presence(state);
        QCOMPARE(QString::fromStdString(presence->name()), QStringLiteral("presence"));
        // The element carries no attributes, such as a recipient or a type.
        QVERIFY(presence->attributes().empty());
        QStringList names;
        QStringList texts;
        for (const gloox::Tag *child : presence->children()) {
            names << QString::fromStdString(child->name());
            texts << QString::fromStdString(child->cdata());
        }
        QCOMPARE(names, (QStringList{"priority", "show", "status"}));
        // Priority is "1" in every row, whatever the state.
        QCOMPARE(texts, (QStringList{"1", show, status}));
    }

    void presenceNeedsAnOpenStream() {
        QVERIFY(!XMPPManager::setPresence(nullptr, QStringLiteral("0")));
        XmppStream unconnected;
        // A stream that was never connected is refused just like a null pointer.
        QVERIFY(!XMPPManager::setPresence(&unconnected, QStringLiteral("0")));
    }
};

QTEST_MAIN(TestXMPPManager)
#include "tst_xmppmanager.moc"
