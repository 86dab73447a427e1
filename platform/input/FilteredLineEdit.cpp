#include "platform/input/FilteredLineEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>

// QLineEdit asks its validator about every edit before the edit is committed and takes an Invalid edit back
// (text, cursor and undo history) without emitting a signal; that is the one place that sees typing,
// deletion, cut, paste, drop and input-method commits alike.
class FilteredLineEditValidator : public QValidator {
public:
    explicit FilteredLineEditValidator(FilteredLineEdit *edit)
        : QValidator(edit)
        , m_edit(edit) {}

    State validate(QString &input, int &pos) const override {
        return m_edit->decide(input, pos) ? Acceptable : Invalid;
    }

private:
    FilteredLineEdit *m_edit;
};

namespace {

struct Change {
    int start = 0;
    int length = 0;
    QString replacement;
};

// The edit that turned `before` into `after`, leaving the cursor at `cursor`: the text behind the cursor is
// untouched, so the replacement ends at the cursor. Falls back to the shortest difference when the cursor
// does not explain the edit.
Change changeBetween(const QString &before, const QString &after, int cursor) {
    const int oldLength = int(before.size());
    const int newLength = int(after.size());
    int suffix = newLength - cursor;
    if (cursor < 0 || cursor > newLength || suffix > oldLength ||
        before.right(suffix) != after.right(suffix)) {
        suffix = 0;
        const int maxSuffix = std::min(oldLength, newLength);
        while (suffix < maxSuffix && before.at(oldLength - 1 - suffix) == after.at(newLength - 1 - suffix))
            ++suffix;
        cursor = newLength - suffix;
    }
    const int oldEnd = oldLength - suffix;
    const int prefixLimit = std::min(cursor, oldEnd);
    int prefix = 0;
    while (prefix < prefixLimit && before.at(prefix) == after.at(prefix))
        ++prefix;
    return {prefix, oldEnd - prefix, after.mid(prefix, cursor - prefix)};
}

} // namespace

FilteredLineEdit::FilteredLineEdit(QWidget *parent)
    : QLineEdit(parent) {
    setValidator(new FilteredLineEditValidator(this));
    connect(this, &QLineEdit::textChanged, this, &FilteredLineEdit::onTextChanged);
}

void FilteredLineEdit::setText(const QString &text) {
    const bool wasUnfiltered = m_unfiltered;
    m_unfiltered = true;
    QLineEdit::setText(text);
    m_unfiltered = wasUnfiltered;
}

bool FilteredLineEdit::decide(const QString &newText, int newCursor) const {
    if (m_unfiltered || newText == m_acceptedText)
        return true;
    const Change change = changeBetween(m_acceptedText, newText, newCursor);
    const TextInputVerdict verdict = TextInputFilter::shouldChangeCharacters(
        m_acceptedText, change.start, change.length, change.replacement, m_rule);
    m_pending = {m_acceptedText,     newText,          change.start,      change.length,
                 change.replacement, verdict.accepted, ++m_decisionSerial};
    if (!verdict.accepted) {
        auto *self = const_cast<FilteredLineEdit *>(this);
        const int serial = m_decisionSerial;
        QMetaObject::invokeMethod(
            self,
            [self, serial, alert = verdict.alert] {
                if (serial != self->m_cancelledRefusal)
                    emit self->changeRefused(alert);
            },
            Qt::QueuedConnection);
    }
    return verdict.accepted;
}

void FilteredLineEdit::onTextChanged(const QString &text) {
    const bool decided = m_pending.serial != 0 && m_pending.textAfter == text;
    const PendingChange change = m_pending;
    m_pending = {};
    if (!decided || change.accepted || m_unfiltered) {
        m_acceptedText = text;
        m_validityLost = false;
        if (decided && change.accepted)
            emit changeAccepted(change.textBefore, change.start, change.length, change.replacement);
        return;
    }
    if (!m_validityLost) {
        // A refused text that was applied all the same: set through the QLineEdit interface, which does not
        // take it back. It becomes the new text; QLineEdit now regards its input as invalid and would let
        // the next refused edit through, which the branch below takes back.
        m_cancelledRefusal = change.serial;
        m_acceptedText = text;
        m_validityLost = true;
        return;
    }
    const int cursor = change.start + change.length;
    setText(change.textBefore);
    setCursorPosition(cursor);
}

void FilteredLineEdit::keyPressEvent(QKeyEvent *event) {
    // Undo and redo return to texts this field accepted before.
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        runUnfiltered([&] { QLineEdit::keyPressEvent(event); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FilteredLineEdit::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *action : menu->actions()) {
        const bool undo = action->objectName() == QLatin1String("edit-undo");
        if (!undo && action->objectName() != QLatin1String("edit-redo"))
            continue;
        action->disconnect(this);
        connect(action, &QAction::triggered, this,
                [this, undo] { runUnfiltered([&] { undo ? QLineEdit::undo() : QLineEdit::redo(); }); });
    }
    menu->popup(event->globalPos());
}

void FilteredLineEdit::runUnfiltered(const std::function<void()> &edit) {
    const bool wasUnfiltered = m_unfiltered;
    m_unfiltered = true;
    edit();
    m_unfiltered = wasUnfiltered;
}
