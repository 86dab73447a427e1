#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QTimer;

// Pull-to-refresh for a scroll area (a table or list view). Dragging the content down while it is scrolled to
// the top shows a strip over the area's top edge: "下拉刷新" while pulling, "松开刷新" once the pull passes
// Threshold; releasing there starts refreshing ("加载中...") and emits refresh(). Wheel turns upwards at the
// top pull the same way and start refreshing as soon as they pass Threshold. The strip stays, showing
// "加载中...", until endRefreshing().
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    enum class State { Idle, Pulling, ReadyToRelease, Refreshing };
    static constexpr int Threshold = 60;

    explicit PullToRefresh(QAbstractScrollArea *area);

    State state() const { return m_state; }
    bool isRefreshing() const { return m_state == State::Refreshing; }
    QString text() const; // what the strip says now; empty while idle

    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    void setBackgroundColor(const QColor &color);

    void beginRefreshing(); // shows the refreshing state without emitting refresh()
    void triggerRefresh();  // what a completed pull does: begin refreshing, then emit refresh()
    void endRefreshing();

signals:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractScrollArea *area() const;
    bool atTop() const;
    void setPull(int distance);
    void place();

    QPointer<QObject> m_areaObject; // the QAbstractScrollArea; area() reads it
    QTimer *m_wheelEnd;
    State m_state = State::Idle;
    QColor m_tint = Qt::darkGray;
    QColor m_background = Qt::transparent;
    int m_pull = 0;
    int m_wheelPull = 0;
    bool m_dragging = false;
    QPointF m_dragStart;
};
