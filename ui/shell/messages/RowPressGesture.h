#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;
class QWidget;

// Reads taps and long presses (held 0.5 s, as a finger does) on one row of a list, from the mouse: a press
// released in place is a tap, a press held in place is a long press (a right click counts as one too), and a
// press that moves drags the list it lies in, the way a finger scrolls it.
class RowPressGesture : public QObject {
    Q_OBJECT
public:
    static constexpr int LongPressMs = 500;

    // Watches `row`; `list` (optional) is the scroll area a drag scrolls.
    RowPressGesture(QWidget *row, QAbstractScrollArea *list = nullptr);

signals:
    void tapped();
    void longPressed(); // when the press has lasted long enough, before the release

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dragTo(const QPointF &globalPos);

    QPointer<QAbstractScrollArea> m_list;
    QTimer m_holdTimer;
    QPointF m_pressPos;
    int m_pressScroll = 0;
    bool m_pressed = false;
    bool m_moved = false;
    bool m_held = false;
};
