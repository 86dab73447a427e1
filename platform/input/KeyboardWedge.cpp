/*
 * While enabled, an application-wide event filter gathers the single printable characters typed
 * into its scope's window into a burst and swallows them, but only when no text field has the
 * focus. An Enter that follows within the gap, after at least MinimumLength characters, emits the
 * burst as a scanned code. Any other key ends the burst and passes through.
 */
#include "platform/input/KeyboardWedge.h"

#include "core/Clock.h"
#include "platform/input/KeyboardManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
// Shift and keypad modifiers are ignored, so capitals and keypad digits count; Ctrl, Alt or Meta,
// whitespace and multi-character text do not.
bool isCodeCharacter(const QKeyEvent *event) {
    const QString text = event->text();
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return text.size() == 1 && others == Qt::NoModifier && text.at(0).isPrint() && !text.at(0).isSpace();
}

bool isEnter(const QKeyEvent *event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
} // namespace

KeyboardWedge::KeyboardWedge(QWidget *scope)
    : QObject(scope)
    , m_scope(scope) {}

KeyboardWedge::~KeyboardWedge() {
    // Removes the application-wide filter before the object goes.
    setEnabled(false);
}

void KeyboardWedge::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Every toggle resets the burst, so a half-typed burst never carries over.
    reset();
    if (enabled)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void KeyboardWedge::reset() {
    m_burst.clear();
    m_lastKeyMs = 0;
}

bool KeyboardWedge::watches(QObject *receiver) const {
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!m_scope || !widget || !m_scope->isVisible() || widget->window() != m_scope->window())
        return false;
    // A field being edited takes its keys, however fast they come.
    return !KeyboardManager::isTextInput(QApplication::focusWidget());
}

bool KeyboardWedge::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !watches(watched))
        return false;
    return keyPressed(static_cast<QKeyEvent *>(event));
}

bool KeyboardWedge::keyPressed(const QKeyEvent *event) {
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    // Example: the last key at 1000 ms and this one at 1035 ms gives 35 ≤ 40, so the key is in the
    // burst. At 1041 ms it is not, and a code character starts a fresh burst.
    const bool inBurst = !m_burst.isEmpty() && now - m_lastKeyMs <= MaxKeyGapMs;
    if (isCodeCharacter(event)) {
        if (!inBurst)
            m_burst.clear();
        m_burst += event->text();
        m_lastKeyMs = now;
        // Nothing else on the screen takes characters while no field is edited.
        return true;
    }
    // Example: "ab" then Enter is too short (2 < 3), so it falls through to reset and the Enter
    // goes on to its widget.
    if (isEnter(event) && inBurst && m_burst.size() >= MinimumLength) {
        const QString code = m_burst;
        reset();
        emit codeScanned(code);
        return true;
    }
    // The characters already swallowed are dropped; they are not replayed to any widget.
    reset();
    return false;
}
