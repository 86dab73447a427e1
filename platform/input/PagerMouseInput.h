#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractScrollArea;
class QTimer;
class QVariantAnimation;
class QWidget;

// Lets a mouse move a horizontal pager (pages one viewport wide) the way a finger does: a horizontal drag
// anywhere on it, or a horizontal wheel or touchpad scroll, moves the pages, and when the movement ends the
// pager slides to a page: the next one in the direction it moved, or back to where it started after a
// movement too small to count. Vertical drags and wheel turns stay with the lists inside the pages.
class PagerMouseInput : public QObject {
    Q_OBJECT
public:
    static constexpr int DragThreshold = 10; // pixels before a press becomes a drag, either way
    static constexpr int WheelQuietMs = 150; // a wheel scroll without a further turn for this long has ended

    // Watches the pager's viewport and every widget inside it; call once the pages are built.
    explicit PagerMouseInput(QAbstractScrollArea *pager);

    void setSnapDurationMs(int milliseconds) { m_snapMs = milliseconds; }
    int pageCount() const;
    bool isMoving() const;

signals:
    void movedByUser(); // a drag or a wheel scroll took hold of the pager
    void cameToRest();  // the pager rests on a page after a drag or a wheel scroll

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Press { None, Pending, Dragging, Vertical };

    bool mouseEvent(QEvent *event);
    bool wheelEvent(QEvent *event);
    void takeHold();
    // Slides to the page the movement ends on: a movement of at least minimum pixels goes on to the next
    // page in its direction, a smaller one back to the page it started from.
    void settle(int movedBy, int minimum);
    int offset() const;
    void setOffset(int value);
    int pageWidth() const;

    // The pager as a QObject: while it is being destroyed it is no scroll area any more, and pager() (a
    // qobject_cast) says so where a cast of a guarded QAbstractScrollArea pointer would assume the type.
    QAbstractScrollArea *pager() const;
    QPointer<QObject> m_pagerObject;
    QTimer *m_wheelQuiet;
    QPointer<QVariantAnimation> m_snap;
    int m_snapMs = 300;
    Press m_press = Press::None;
    QPoint m_pressAt;
    int m_startOffset = 0;
    bool m_wheeling = false;
};
