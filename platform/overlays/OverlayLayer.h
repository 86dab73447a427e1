#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the overlay widgets of a window (each a child of the window, covering it) above the screens in one
// order: pop-ups, then alerts and action sheets, then the progress HUD; within a level, the latest on top.
// An overlay gives the keyboard focus back to where it was when it came: left to itself, Qt would hand the
// focus of a closing overlay to the next widget in the window's chain, wherever that is. A form ends the
// editing of its field before it answers with an alert (its button was pressed, or Enter in the field): an
// overlay that took the focus gives it back to that field, as long as nothing else had the focus since.
class OverlayLayer : public QObject {
    Q_OBJECT
public:
    enum Level { Popup = 0, Alert = 1, Hud = 2 };

    explicit OverlayLayer(QWidget *window);
    ~OverlayLayer() override;

    QWidget *window() const { return m_window; }
    // Reparents the widget into the window, fits it to the window and restacks.
    void add(QWidget *overlay, Level level);
    // Takes it out of the window (the widget is hidden and parentless, not deleted).
    void remove(QWidget *overlay);
    bool contains(const QWidget *overlay) const;
    QList<QWidget *> overlays() const; // bottom to top
    bool hasOverlayBelow(Level level) const;
    void restack();
    void fitToWindow();

    // The layer of the newest window that still exists; null without a window.
    static OverlayLayer *current();
    // The layer of the window that holds the overlay; null when it is in none.
    static OverlayLayer *holding(const QWidget *overlay);
    // Takes the overlay out of whichever window holds it.
    static void removeFromWindow(QWidget *overlay);

private:
    struct Entry {
        QPointer<QWidget> widget;
        Level level;
        QPointer<QWidget> focusBefore;  // outside every overlay
        QPointer<QWidget> editedBefore; // the field whose editing had ended, when nothing had the focus
    };
    void prune();
    // Where the focus goes back to: where it was before the overlays that hold it now came.
    void rememberFocusBefore(Entry &entry) const;
    void giveFocusBack(const Entry &entry);
    bool isInOverlay(const QWidget *widget) const;
    void onFocusChanged(QWidget *old, QWidget *now);

    QWidget *m_window;
    QList<Entry> m_entries;
    QPointer<QWidget> m_lastEdited; // a text field of the window that lost the focus to no widget
};
