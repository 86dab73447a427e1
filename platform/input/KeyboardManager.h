#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QToolBar;

// Keeps the focused text field visible (scrolling its nearest QScrollArea) and offers previous / next /
// "完成" (done) actions on an opaque toolbar along the bottom of the focused field's window while a field is
// edited, where a keyboard would be. The window learns of it (toolbarChanged) and makes room for it: its
// content ends above the bar, and overlays stay above it.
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

signals:
    // The toolbar of window appeared, went or moved.
    void toolbarChanged(QWidget *window);

private:
    explicit KeyboardManager(QObject *parent = nullptr);
    void onFocusChanged(QWidget *old, QWidget *now);
    void updateToolbar(QWidget *field);
    void placeToolbar();
    void hideToolbar();
    void scrollIntoView(QWidget *field);

    friend class ToolbarPlacer;

    bool m_enabled = false;
    bool m_autoToolbar = false;
    QPointer<QWidget> m_field;
    QPointer<QToolBar> m_toolbar;
};
