#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QToolBar;

// Keeps the focused text field visible (scrolling its nearest QScrollArea) and offers previous / next /
// "完成" (done) actions on a small toolbar shown under the focused field's window while a field is edited.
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

private:
    explicit KeyboardManager(QObject *parent = nullptr);
    void onFocusChanged(QWidget *old, QWidget *now);
    void updateToolbar(QWidget *field);

    bool m_enabled = false;
    bool m_autoToolbar = false;
    QPointer<QWidget> m_field;
    QPointer<QToolBar> m_toolbar;
};
