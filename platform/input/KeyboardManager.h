#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;
class QToolBar;

// Keeps the focused text field visible (scrolling its nearest QScrollArea) and offers previous / next /
// "完成" (done) actions on an opaque toolbar along the bottom of the focused field's window while a field is
// edited, where a keyboard would be. The window learns of it (toolbarChanged) and makes room for it: its
// content ends above the bar, and overlays stay above it.
//
// As on a phone, a click outside the edited field (not in another field, not on the toolbar or a widget
// that stands in the keyboard's place) ends the editing. The toolbar never goes while a mouse button is
// held: a press that takes the focus from the field would otherwise move the window's content, and the
// button pressed, from under the pointer before its release.
class KeyboardManager : public QObject {
    Q_OBJECT
public:
    static KeyboardManager &shared();

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setEnableAutoToolbar(bool enabled);
    bool isAutoToolbarEnabled() const { return m_autoToolbar; }

    // Toolbar actions, also usable directly.
    void goPrevious();
    void goNext();
    void done(); // clears the focus, ending the edit

    // The toolbar of the window that holds the focused field (nullptr when none is shown).
    QToolBar *toolbar() const;
    // The height the toolbar takes at the bottom of window; 0 while none shows there.
    int toolbarHeight(const QWidget *window) const;

    // An enabled, visible, editable line or text edit.
    static bool isTextInput(const QWidget *widget);
    // A widget that stands where the keyboard would (a picker shown for a field): a click in it is no
    // click outside the field.
    static void markAsKeyboardArea(QWidget *widget);

signals:
    // The toolbar of window appeared, went or moved.
    void toolbarChanged(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardManager(QObject *parent = nullptr);
    void onFocusChanged(QWidget *old, QWidget *now);
    void updateToolbar(QWidget *field);
    void placeToolbar();
    void hideToolbar();
    void scrollIntoView(QWidget *field);
    bool isOutside(const QWidget *target, const QWidget *field) const;
    void mouseReleased(const QPoint &globalPosition);

    friend class ToolbarPlacer;

    bool m_enabled = false;
    bool m_autoToolbar = false;
    QPointer<QWidget> m_field;
    QPointer<QToolBar> m_toolbar;
    bool m_pressing = false; // a press was seen and its release not yet
    quint64 m_pressTimestamp = 0;
    QPointer<QWidget> m_fieldPressedOutside; // the field a click outside of began
    QPoint m_pressPosition;                  // global
};
