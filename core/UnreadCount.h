#pragma once

#include <QObject>
#include <QString>

// The unread-message count of the account logged in, the one count that the window title (the icon badge),
// the home page's badge and the local notifications show. It belongs to one account: 0 from its login until
// its messages are counted, 0 again at its logout.
//
// Counts are read off the UI thread (a screen's recount on the database thread, a push batch's count on the
// push writer after its commit) and land in any order. Every reading carries its place in the order in which
// readings were taken (UnreadCountReader takes them one at a time, so a later one has seen every change an
// earlier one saw): a reading is applied only when it counts the account logged in and was taken after both
// that account's login and the reading applied last. Everything here runs on the UI thread, except
// takeSequence().
class UnreadCount : public QObject {
    Q_OBJECT
public:
    struct Reading {
        QString account;
        int count = -1;       // negative: the count could not be read
        quint64 sequence = 0; // takeSequence() at the time of the read
    };

    static UnreadCount &instance();
    // The next place in the order of readings (any thread).
    static quint64 takeSequence();

    // The account logged in; its count is 0 until a reading of it is applied.
    void beginSession(const QString &account);
    // Logged out: no account, 0, and no reading taken before is applied later.
    void endSession();
    // True when the reading became the count; a reading that cannot be read, of another account, or older
    // than the session or the count changes nothing.
    bool apply(const Reading &reading);

    int count() const { return m_count; }
    QString account() const { return m_account; }

    // As a fresh process starts (tests).
    void reset();

signals:
    // The count was set (also when it kept its value).
    void changed(int count);

private:
    UnreadCount() = default;
    void set(int count, quint64 sequence);

    QString m_account;
    int m_count = 0;
    quint64 m_sequence = 0; // of the reading applied last, or of the session's start
};
