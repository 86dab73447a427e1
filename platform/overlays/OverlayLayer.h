#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the overlay widgets of a window (each a child of the window, covering it) above the screens in one
// order: pop-ups, then alerts and action sheets, then the progress HUD; within a level, the latest on top.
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
    };
    void prune();

    QWidget *m_window;
    QList<Entry> m_entries;
};
