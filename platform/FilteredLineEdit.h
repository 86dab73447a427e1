#pragma once

#include "platform/TextInputFilter.h"

#include <QLineEdit>

class QValidator;

// A QLineEdit whose every user edit (typing, deletion, cut, paste, drop, input method, undo) is decided by
// TextInputFilter with the field's rule; a refused edit leaves text and cursor unchanged and emits no
// textChanged. Text set through setText()/insertUnfiltered() is not filtered.
class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget *parent = nullptr);

    void setRule(const TextInputRule &rule) { m_rule = rule; }
    const TextInputRule &rule() const { return m_rule; }

    // Programmatic text, not filtered. (Hides QLineEdit::setText.)
    void setText(const QString &text);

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

    TextInputRule m_rule;
    QString m_acceptedText;
    bool m_unfiltered = false;
    struct PendingChange {
        QString textBefore;
        QString textAfter;
        int start = 0;
        int length = 0;
        QString replacement;
        bool valid = false;
    };
    mutable PendingChange m_pending;
};
