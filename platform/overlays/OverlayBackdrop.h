#pragma once

#include <QColor>
#include <QWidget>

// A full-window overlay widget: paints a dimming colour, swallows every touch on it and reports a tap that
// lands on the backdrop itself (not on one of its child widgets). Tab moves the focus among its own
// widgets only: what lies under an overlay cannot be reached while it shows.
class OverlayBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit OverlayBackdrop(const QColor &dim = QColor(0, 0, 0, 102), QWidget *parent = nullptr);

    QColor dimColor() const { return m_dim; }
    void setDimColor(const QColor &dim);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QColor m_dim;
    bool m_pressed = false;
};
