/*
 * Checks that UnreadCount applies a reading only if it is for the account of the current session
 * and carries a sequence number, from takeSequence(), newer than the session's start and than the
 * reading last applied. apply() returns whether the count was taken, and changed fires once for
 * each reading taken and never for one refused. endSession() clears the count and the account, and
 * readings drawn under an earlier session are refused under the next one. init() resets the shared
 * instance so each row starts with no session.
 */
#include "core/UnreadCount.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QString Account = QStringLiteral("13800000011");
const QString OtherAccount = QStringLiteral("13800000013");
} // namespace

// Readings land in any order: only the newest of the account logged in becomes the count.
class TestUnreadCount : public QObject {
    Q_OBJECT

private slots:
    // The instance is shared by the whole process, so the count and session of the previous row
    // must be cleared.
    void init() { UnreadCount::instance().reset(); }

    void appliesOnlyTheNewestReadingOfTheAccount_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("taken"); // before the login, between the login and the count, after it
        QTest::addColumn<int>("shown");
        QTest::newRow("newer") << Account << 5 << "after" << 5;
        QTest::newRow("newer, none unread") << Account << 0 << "after" << 0;
        // A count of -1 is refused and the 3 already shown stays.
        QTest::newRow("newer, could not be read") << Account << -1 << "after" << 3;
        QTest::newRow("another account's") << OtherAccount << 5 << "after" << 3;
        // Drawn after the login but before the applied reading of 3, so it is older and refused.
        QTest::newRow("older than the count") << Account << 5 << "between" << 3;
        QTest::newRow("taken before the login") << Account << 5 << "before" << 3;
    }
    void appliesOnlyTheNewestReadingOfTheAccount() {
        QFETCH(QString, account);
        QFETCH(int, count);
        QFETCH(QString, taken);
        QFETCH(int, shown);
        UnreadCount &unread = UnreadCount::instance();
        // Drawn before beginSession(), which makes it older than the session itself.
        const quint64 beforeLogin = UnreadCount::takeSequence();
        unread.beginSession(Account);
        const quint64 betweenLoginAndCount = UnreadCount::takeSequence();
        // Gives every row a shown count of 3, so any row that expects 3 expects a refusal.
        QVERIFY(unread.apply({Account, 3, UnreadCount::takeSequence()}));
        const quint64 sequence = taken == "before"    ? beforeLogin
                                 : taken == "between" ? betweenLoginAndCount
                                                      : UnreadCount::takeSequence();
        QSignalSpy changed(&unread, &UnreadCount::changed);
        // shown != 3 stands for "accepted" because no accepted row sets the count to 3.
        QCOMPARE(unread.apply({account, count, sequence}), shown != 3);
        QCOMPARE(unread.count(), shown);
        QCOMPARE(changed.count(), shown != 3 ? 1 : 0);
    }

    // A logout leaves no count, and nothing of the account that left lands afterwards, for nobody or for the
    // next account.
    void logoutEndsTheAccountsCount() {
        UnreadCount &unread = UnreadCount::instance();
        unread.beginSession(Account);
        QVERIFY(unread.apply({Account, 4, UnreadCount::takeSequence()}));
        // Drawn while the first account is still logged in, then offered to the next account
        // further down.
        const quint64 queuedAtLogout = UnreadCount::takeSequence();
        QSignalSpy changed(&unread, &UnreadCount::changed);
        // Ends the session with the count at 4; the spy shows one change, to 0.
        unread.endSession();
        QCOMPARE(unread.count(), 0);
        QCOMPARE(unread.account(), QString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toInt(), 0);
        // Even a fresh sequence is refused once no account is logged in.
        QVERIFY(!unread.apply({Account, 4, UnreadCount::takeSequence()}));

        unread.beginSession(OtherAccount);
        QCOMPARE(unread.count(), 0);
        // A reading for the old account is refused while another account is logged in.
        QVERIFY(!unread.apply({Account, 4, UnreadCount::takeSequence()}));
        // The right account, but a sequence drawn before this session began, so refused.
        QVERIFY(!unread.apply({OtherAccount, 2, queuedAtLogout}));
        QCOMPARE(unread.count(), 0);
        // A sequence drawn now, for the account now logged in, is taken.
        QVERIFY(unread.apply({OtherAccount, 2, UnreadCount::takeSequence()}));
        QCOMPARE(unread.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUnreadCount)
#include "tst_unreadcount.moc"
