/*
 * A single application-wide object follows the focus and every widget's mouse presses and
 * releases. When an editable text field gets the focus, it scrolls the field into its nearest
 * QScrollArea and shows a toolbar along the bottom of that field's window, with previous, next and
 * done actions and the field's placeholder. A press outside the focused field followed by a
 * release at nearly the same spot clears the focus on the next event-loop turn, and the resulting
 * focus change hides the toolbar. The toolbar is built once per window and rebuilt when the field
 * is in another window. Every show, move or hide emits toolbarChanged. Nothing reacts until
 * setEnabled(true).
 */
#include "platform/input/KeyboardManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

namespace {

// Dynamic property set by markAsKeyboardArea and read by isOutside; a press on a widget that
// carries it, or on any child of such a widget, counts as inside the field.
const char *const KeyboardAreaProperty = "keyboardArea";

// Lets the free functions below call the static member without qualification.
bool isTextInput(const QWidget *widget) {
    return KeyboardManager::isTextInput(widget);
}

// Gives an empty string for any widget that is not one of the three edit kinds, so the toolbar
// label then shows nothing.
QString placeholderOf(const QWidget *field) {
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->placeholderText();
    if (auto *text = qobject_cast<const QTextEdit *>(field))
        return text->placeholderText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->placeholderText();
    return {};
}

// The next (or previous) text field of the same window in the focus chain.
QWidget *neighbourField(QWidget *field, bool forward) {
    // Stops on a null link or on arriving back at field, so it returns nullptr when no other
    // candidate exists. Fields of other windows, disabled, hidden or read-only widgets, and
    // widgets that Tab cannot reach are skipped.
    for (QWidget *w = forward ? field->nextInFocusChain() : field->previousInFocusChain(); w && w != field;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->window() == field->window() && isTextInput(w) && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

// Where the keyboard would be: along the bottom of the window.
void placeAtBottom(QToolBar *toolbar) {
    // The parent is the window the toolbar was built for in updateToolbar. For a 800×600 window
    // and a hint height of 44, the bar gets (0, 556, 800, 44); raise() keeps it above the window's
    // other children.
    QWidget *window = toolbar->parentWidget();
    const int height = toolbar->sizeHint().height();
    toolbar->setGeometry(0, window->height() - height, window->width(), height);
    toolbar->raise();
}

} // namespace

// Keeps the toolbar along the bottom of its window when the window is resized.
class ToolbarPlacer : public QObject {
public:
    // Parented to the toolbar, so the filter goes away with it; the toolbar's window is what gets
    // watched.
    explicit ToolbarPlacer(QToolBar *toolbar)
        : QObject(toolbar)
        , m_toolbar(toolbar) {
        toolbar->parentWidget()->installEventFilter(this);
    }

protected:
    // Acts only while the bar is visible and always lets the resize go on to the window.
    // placeToolbar also emits toolbarChanged, so the window can lay out again around the moved
    // bar.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_toolbar->parentWidget() && event->type() == QEvent::Resize && m_toolbar->isVisible())
            KeyboardManager::shared().placeToolbar();
        return false;
    }

private:
    QToolBar *m_toolbar;
};

// Only QLineEdit, QTextEdit and QPlainTextEdit count; null and every other widget type give false.
bool KeyboardManager::isTextInput(const QWidget *widget) {
    if (!widget || !widget->isEnabled() || !widget->isVisible())
        return false;
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

void KeyboardManager::markAsKeyboardArea(QWidget *widget) {
    if (widget)
        widget->setProperty(KeyboardAreaProperty, true);
}

// The first call creates the manager with the application object as parent; later calls return
// that same object.
KeyboardManager &KeyboardManager::shared() {
    static auto *manager = new KeyboardManager(QCoreApplication::instance());
    return *manager;
}

KeyboardManager::KeyboardManager(QObject *parent)
    : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, &KeyboardManager::onFocusChanged);
    // The application-wide filter routes every object's events through eventFilter, which ignores
    // everything that is not a widget.
    qApp->installEventFilter(this);
}

// Gives false when either widget is null or they sit in different windows. The walk goes from the
// pressed widget up through its parents; meeting the field, any other text input, the toolbar or a
// keyboard-area widget makes the press count as inside.
bool KeyboardManager::isOutside(const QWidget *target, const QWidget *field) const {
    if (!target || !field || target->window() != field->window())
        return false;
    for (const QWidget *w = target; w; w = w->parentWidget()) {
        if (w == field || isTextInput(w) || w == m_toolbar || w->property(KeyboardAreaProperty).toBool())
            return false;
    }
    return true;
}

// Only records presses and releases; the return value is always false, so every event still
// reaches its widget.
bool KeyboardManager::eventFilter(QObject *watched, QEvent *event) {
    // Widgets only: a press reaches the window's QWindow first.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!m_enabled || !target)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // The first widget a press reaches is the one under the pointer; its parents may see the same
        // press after it (same time stamp).
        const auto *press = static_cast<QMouseEvent *>(event);
        // A press a child ignores is passed on to its parents with the same time stamp; only the
        // first delivery counts, so target stays the widget under the pointer.
        if (m_pressing && press->timestamp() == m_pressTimestamp)
            return false;
        m_pressing = true;
        m_pressTimestamp = press->timestamp();
        // The field is taken before the press is delivered, because the press itself may move the
        // focus.
        QWidget *field = QApplication::focusWidget();
        const bool outside = isTextInput(field) && isOutside(target, field);
        m_fieldPressedOutside = outside ? field : nullptr;
        m_pressPosition = press->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressing) {
        m_pressing = false;
        mouseReleased(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    }
    return false;
}

// Example: a press at (100, 200) and a release at (104, 203) give a Manhattan length of 7; that is
// a click only if 7 does not exceed the platform's start-drag distance. A press that did not begin
// outside the field leaves m_fieldPressedOutside null, so nothing is cleared.
void KeyboardManager::mouseReleased(const QPoint &globalPosition) {
    // After the release has reached its widget: the click has landed where it was pressed.
    const bool click =
        (globalPosition - m_pressPosition).manhattanLength() <= QApplication::startDragDistance();
    // A QPointer, so a field deleted before the timer fires reads as null.
    QPointer<QWidget> field = click ? m_fieldPressedOutside : nullptr;
    m_fieldPressedOutside = nullptr;
    // The zero timer runs after the release has reached its widget. When no focus is cleared, the
    // toolbar is checked again, because updateToolbar skipped hiding while the button was held.
    QTimer::singleShot(0, this, [this, field] {
        if (field && field->hasFocus())
            field->clearFocus(); // the focus change updates the toolbar
        else
            updateToolbar(m_enabled ? QApplication::focusWidget() : nullptr);
    });
}

void KeyboardManager::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Disabling passes nullptr, so the toolbar hides unless a mouse button is held.
    updateToolbar(m_enabled ? QApplication::focusWidget() : nullptr);
}

void KeyboardManager::setEnableAutoToolbar(bool enabled) {
    m_autoToolbar = enabled;
    // Turning the auto toolbar off hides it the same way, even with a field focused.
    updateToolbar(m_enabled ? QApplication::focusWidget() : nullptr);
}

void KeyboardManager::onFocusChanged(QWidget *, QWidget *now) {
    // Another observer of this change may have moved the focus on already (the window takes it from a screen
    // on its way out); that move has been seen, and this one is over.
    if (!m_enabled || now != QApplication::focusWidget())
        return;
    updateToolbar(now);
    // Only text inputs are scrolled; for any other widget, updateToolbar has already hidden or
    // kept the bar.
    if (isTextInput(now)) {
        scrollIntoView(now);
        // Once more after the window has made room for the toolbar and its layouts have settled.
        QTimer::singleShot(0, now, [this, field = QPointer<QWidget>(now)] {
            if (field && field->hasFocus())
                scrollIntoView(field);
        });
    }
}

// Only the nearest ancestor that is a QScrollArea scrolls. A field with no such ancestor is left
// where it is.
void KeyboardManager::scrollIntoView(QWidget *field) {
    for (QWidget *p = field->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureWidgetVisible(field);
            return;
        }
    }
}

// m_field becomes null for anything that is not an editable text input. The bar is built lazily
// for the field's window.
void KeyboardManager::updateToolbar(QWidget *field) {
    m_field = isTextInput(field) ? field : nullptr;
    if (!m_field || !m_autoToolbar) {
        // Not between a press and its release (mouseReleased looks again).
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            hideToolbar();
        return;
    }
    QWidget *window = m_field->window();
    // A bar belonging to another window is hidden first, which emits toolbarChanged for that
    // window, and then deleted.
    if (!m_toolbar || m_toolbar->parentWidget() != window) {
        hideToolbar();
        delete m_toolbar;
        auto *toolbar = new QToolBar(window);
        toolbar->setObjectName(QStringLiteral("keyboardToolbar"));
        // No focus on the bar or on its children (see the loop below). Without it, clicking a
        // button would take the focus from the field, and onFocusChanged would end the edit.
        toolbar->setFocusPolicy(Qt::NoFocus);
        // A bar of its own, as a keyboard's: nothing of the screen shows through it.
        toolbar->setAttribute(Qt::WA_StyledBackground);
        toolbar->setStyleSheet(QStringLiteral(
            "QToolBar#keyboardToolbar { background: #f2f2f4; border: none; border-top: 1px solid #c7c7cc; }"
            "QToolBar#keyboardToolbar QLabel { color: #8e8e93; }"));
        QStyle *style = toolbar->style();
        // The object names are how the enabling loop below tells the actions apart.
        QAction *previous = toolbar->addAction(style->standardIcon(QStyle::SP_ArrowUp), QString(), this,
                                               &KeyboardManager::goPrevious);
        previous->setObjectName(QStringLiteral("previous"));
        QAction *next = toolbar->addAction(style->standardIcon(QStyle::SP_ArrowDown), QString(), this,
                                           &KeyboardManager::goNext);
        next->setObjectName(QStringLiteral("next"));
        auto *placeholder = new QLabel(toolbar);
        placeholder->setObjectName(QStringLiteral("placeholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        toolbar->addWidget(placeholder);
        QAction *doneAction = toolbar->addAction(QStringLiteral("完成"), this, &KeyboardManager::done);
        doneAction->setObjectName(QStringLiteral("done"));
        for (QWidget *child : toolbar->findChildren<QWidget *>())
            child->setFocusPolicy(Qt::NoFocus);
        // Clicks on the bar's empty parts are then inside too, not only clicks on its buttons.
        markAsKeyboardArea(toolbar);
        new ToolbarPlacer(toolbar);
        m_toolbar = toolbar;
    }
    m_toolbar->findChild<QLabel *>(QStringLiteral("placeholder"))->setText(placeholderOf(m_field));
    const auto actions = m_toolbar->actions();
    // Recomputed on each update, since fields may have been shown, hidden or disabled since the
    // last one.
    for (QAction *action : actions) {
        if (action->objectName() == QLatin1String("previous"))
            action->setEnabled(neighbourField(m_field, false) != nullptr);
        else if (action->objectName() == QLatin1String("next"))
            action->setEnabled(neighbourField(m_field, true) != nullptr);
    }
    m_toolbar->show();
    // placeToolbar also emits toolbarChanged, so every show is announced with its final geometry.
    placeToolbar();
}

// Emits on every placement, including each window resize that ToolbarPlacer reports.
void KeyboardManager::placeToolbar() {
    if (!m_toolbar)
        return;
    placeAtBottom(m_toolbar);
    emit toolbarChanged(m_toolbar->parentWidget());
}

void KeyboardManager::hideToolbar() {
    // Emits only on a real change from shown to hidden.
    if (!m_toolbar || m_toolbar->isHidden())
        return;
    m_toolbar->hide();
    emit toolbarChanged(m_toolbar->parentWidget());
}

int KeyboardManager::toolbarHeight(const QWidget *window) const {
    // A window asks with itself, so a bar that belongs to another window counts as 0.
    if (!m_toolbar || m_toolbar->isHidden() || m_toolbar->parentWidget() != window)
        return 0;
    return m_toolbar->height();
}

void KeyboardManager::goPrevious() {
    if (!m_field)
        return;
    // The focus change then runs onFocusChanged, which moves the toolbar state and scrolls to the
    // new field.
    if (QWidget *field = neighbourField(m_field, false))
        field->setFocus(Qt::BacktabFocusReason);
}

void KeyboardManager::goNext() {
    if (!m_field)
        return;
    if (QWidget *field = neighbourField(m_field, true))
        field->setFocus(Qt::TabFocusReason);
}

void KeyboardManager::done() {
    // Clearing the focus hides the bar only when no mouse button is held and a field is set, so
    // the bar is also hidden directly.
    if (QWidget *field = m_field.data())
        field->clearFocus();
    hideToolbar();
}

QToolBar *KeyboardManager::toolbar() const {
    // Null while the bar is hidden, even though the object still exists.
    return m_toolbar && m_toolbar->isVisible() ? m_toolbar.data() : nullptr;
}
