#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAbstractScrollArea;
class QScrollBar;

// The phone's scroll indicator over the right edge of a scroll area, made for the mouse as well: a thin bar
// that shows where the view is in its content while the content moves, and a handle the mouse can drag (a
// click above or below it moves a page). It shows while the content moves and for a moment after; while the
// pointer is on it or drags it, it stays and widens.
class ScrollIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Shown {
        WhileScrollingOrPointed, // also when the pointer comes to the area's right edge
        WhileScrolling,          // a table that has no indicator: the handle is there only while it moves
    };

    static constexpr int Width = 12;
    static constexpr int HideAfterMs = 900;

    // Made as a child of the area and kept over its viewport's right edge.
    static ScrollIndicator *install(QAbstractScrollArea *area, Shown shown = Shown::WhileScrollingOrPointed);

    bool isShowing() const { return m_showing; }
    bool isDragging() const { return m_dragging; }
    // The handle, in the indicator's own coordinates; empty when the content fits the view.
    QRect handleRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ScrollIndicator(QAbstractScrollArea *area, Shown shown);

    QScrollBar *bar() const;
    bool scrolls() const;
    void place();
    void flash();
    void setShowing(bool showing);
    void hideLater();

    QPointer<QAbstractScrollArea> m_area;
    Shown m_shown;
    QTimer m_hideTimer;
    bool m_showing = false;
    bool m_pointed = false;
    bool m_dragging = false;
    int m_dragStartY = 0;
    int m_dragStartValue = 0;
};
