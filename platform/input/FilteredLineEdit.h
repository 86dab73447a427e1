#pragma once

#include "platform/input/TextInputFilter.h"

#include <QLineEdit>

#include <functional>

// A QLineEdit whose every user edit (typing, deletion, cut, paste, drop, input method, undo) is decided by
// TextInputFilter with the field's rule; a refused edit leaves text and cursor unchanged and emits no
// textChanged. Text set through setText() is not filtered; insert() is, like typing.
class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget *parent = nullptr);

    void setRule(const TextInputRule &rule) { m_rule = rule; }
    const TextInputRule &rule() const { return m_rule; }

    // Programmatic text, not filtered. (Hides QLineEdit::setText.)
    void setText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

signals:
    // After an accepted edit was applied.
    void changeAccepted(const QString &textBefore, int rangeStart, int rangeLength,
                        const QString &replacement);
    // After a refused edit; alert is the rule's text to show (empty: refuse silently). Emitted on the next
    // turn of the event loop, so a handler may change the field freely.
    void changeRefused(const QString &alert);

private:
    friend class FilteredLineEditValidator;
    bool decide(const QString &newText, int newCursor) const;
    void onTextChanged(const QString &text);
    void runUnfiltered(const std::function<void()> &edit);

    TextInputRule m_rule;
    QString m_acceptedText;
    bool m_unfiltered = false;
    bool m_validityLost = false;
    // The last decision, until the text it allowed (or that was forced through) is reported.
    struct PendingChange {
        QString textBefore;
        QString textAfter;
        int start = 0;
        int length = 0;
        QString replacement;
        bool accepted = false;
        int serial = 0;
    };
    mutable PendingChange m_pending;
    mutable int m_decisionSerial = 0;
    int m_cancelledRefusal = 0;
};
