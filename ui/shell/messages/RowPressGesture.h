#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>

class QWidget;

// Reads taps and long presses (held 0.5 s, as a finger does) on one row of a list, from the mouse: a press
// released in place is a tap, a press held in place is a long press (a right click counts as one too). A
// press that moves is neither: it drags the list, which scrolls itself; nor is a press whose row the list
// moves away under the pointer.
class RowPressGesture : public QObject {
    Q_OBJECT
public:
    static constexpr int LongPressMs = 500;

    explicit RowPressGesture(QWidget *row);

signals:
    void tapped();
    void longPressed(); // when the press has lasted long enough, before the release

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_holdTimer;
    QPointF m_pressPos;
    QPoint m_pressRowPos; // where the row was on screen at the press
    bool m_pressed = false;
    bool m_moved = false;
    bool m_held = false;
};
