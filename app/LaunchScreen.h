#pragma once

#include <QWidget>

// What the window shows while the application starts, as a phone shows its launch image: the bar colour
// of the application and its name. It only paints; the launch sequence runs behind it.
class LaunchScreen : public QWidget {
    Q_OBJECT
public:
    explicit LaunchScreen(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
